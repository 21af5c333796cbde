#include "engine/tool/exiftoolsession.h"

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace pantilo {

bool ExifToolSession::start(const QString& program)
{
    m_program = program;
    // What the tool says on its error channel is not needed, and must not fill a pipe.
    m_process.setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_LINUX
    // A session outliving the program would spin at the end of its input forever. In a
    // process group of its own, a Ctrl+C typed at a terminal reaches only Pantilo, which
    // stops after the piece in hand, instead of ending the tool in the middle of a write.
    m_process.setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
#endif
    m_process.start(program, {QStringLiteral("-stay_open"), QStringLiteral("True"),
                              QStringLiteral("-@"), QStringLiteral("-")});
    return m_process.waitForStarted(-1);
}

} // namespace pantilo
