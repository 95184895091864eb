/*
 * Counts nested holds so that only the outermost one takes the lock file and only the last release
 * frees it.
 */
#include "application/profiles_lock.h"

#include "utils/errors.h"

namespace orrisk {

ProfilesLock::Guard ProfilesLock::hold() {
    if (_depth == 0 && !_path.empty()) {
        _file = platform::FileLock::acquire(_path, kTimeout);
        // Null after kTimeout: the depth is left unchanged, so no guard exists to release.
        if (_file == nullptr) {
            throw ProfilesLockedError("The profiles are being changed by another program (" +
                                      _path + " stayed locked for " +
                                      std::to_string(kTimeout.count() / 1000) + " s)");
        }
    }
    ++_depth;
    return Guard(*this);
}

void ProfilesLock::_release() {
    if (--_depth == 0) _file.reset();
}

}  // namespace orrisk
