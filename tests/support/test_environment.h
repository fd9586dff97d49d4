#pragma once

#include <QString>

namespace testsupport {

// Every test process runs in Indian Standard Time, on an offscreen display, with its temporary files (and
// so every temporary company file) on a memory file system where the machine has one: the suite would
// otherwise spend most of its time waiting for disk syncs. Child processes inherit all three.
// VARNELO_TEST_TMPDIR names another folder; without it /dev/shm is used when it is a writable folder with
// room, else the system's temporary folder.
void setUpTestEnvironment();

// The folder chosen for temporary files (what QDir::tempPath() gives once the environment is set up).
QString testTempRoot();

} // namespace testsupport
