#include "runtime/Runtime.h"

namespace valscope {

Runtime::Runtime(Os2Services& services, const ModuleHeader* const* moduleList)
    : os(services),
      modules(moduleList),
      data(DATA_AREA_SIZE, 0),
      errors(*this),
      strings(data.data(), *this),
      temps(strings, *this),
      scanner(*this, temps),
      console(*this),
      screen(*this),
      print(*this),
      input(*this),
      editor(*this) {}

}  // namespace valscope
