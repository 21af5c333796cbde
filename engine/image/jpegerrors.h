#pragma once

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <jerror.h>
#include <jpeglib.h>

namespace pantilo {

// The error manager that the JPEG decoder and encoder share. libjpeg reports a fatal error
// by calling error_exit, which must not return; we leave the codec with longjmp back to the
// setjmp of the routine that drives it (C++ exceptions must not cross libjpeg's C frames).
// That routine therefore keeps objects with destructors out of the jump's way. Messages
// (warnings and traces) are silent unless the codec installs a handler of its own.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool outOfMemory = false; // the fatal error was libjpeg running out of memory
};

// Fills errors and returns the manager to hand to the codec (its err field).
jpeg_error_mgr* installJpegErrors(JpegErrors& errors);

// Leaves the codec through the jump of the JpegErrors that info->err belongs to.
[[noreturn]] void leaveJpegCodec(j_common_ptr info);

} // namespace pantilo
