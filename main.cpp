// valscope: reads whole numbers and shows each in decimal, in 1024-units and
// 1048576-units, and in hexadecimal. The command line is not used.
#include "converter/ConverterLoop.h"
#include "platform/linux/LinuxPlatform.h"
#include "runtime/Runtime.h"

int main() {
  valscope::LinuxPlatform platform;
  valscope::Runtime runtime(platform, valscope::kProgramModules);
  runtime.startup.RuntimeStart();
}
