#include "engine/image/jpegerrors.h"

namespace pantilo {

namespace {
void silentMessage(j_common_ptr) {}
} // namespace

void leaveJpegCodec(j_common_ptr info)
{
    // The manager is the first member, so the manager's address is the JpegErrors'.
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    errors->outOfMemory = errors->manager.msg_code == JERR_OUT_OF_MEMORY;
    std::longjmp(errors->jump, 1);
}

jpeg_error_mgr* installJpegErrors(JpegErrors& errors)
{
    jpeg_error_mgr* manager = jpeg_std_error(&errors.manager);
    manager->error_exit = leaveJpegCodec;
    manager->output_message = silentMessage;
    return manager;
}

} // namespace pantilo
