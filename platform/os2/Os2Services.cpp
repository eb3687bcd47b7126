/*
 * Takes writes the inline DosWrite did not store: collects those that fit the output block, hands
 * the rest to WriteHandle.
 */
#include "platform/os2/Os2Services.h"

namespace valscope {

std::uint16_t Os2Services::DosWriteOnward(std::uint16_t handle, const void* buffer,
                                          std::uint16_t length, std::uint16_t& written) {
  // The placeholder noBlock_ never takes a run, so TryAppend is not called for it.
  if (handle == STDOUT_HANDLE && standardOutput_ != &noBlock_ &&
      standardOutput_->TryAppend(static_cast<const char*>(buffer), length)) {
    written = length;
    return NO_ERROR;
  }
  return WriteHandle(handle, buffer, length, written);
}

}  // namespace valscope
