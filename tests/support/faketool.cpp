/*
 * Builds bash scripts that play the metadata tool in tests, and reads back what those scripts
 * logged. Each script is the shared serve_session function followed by a body that defines act.
 * install fills the template's placeholders with the log folder, the session behaviour, the dying
 * point and the exit code. Every command the script handles, whether as a process of its own or
 * inside a session, writes one record file of NUL-ended fields into the log folder. calls reads
 * those files back in name order, which is the order in which they were written.
 */
#include "tests/support/faketool.h"

#include <QDir>
#include <QFile>

namespace {

// Serves a session for the script that defines act(): each command read from standard input
// up to "-execute<N>" is handed to act and answered "{ready<N>}". The session dies without
// carrying it out on receiving command number die_after + 1 (0 or unset: never).
const char* const sessionFunction = R"SCRIPT(#!/bin/bash
# Like the real tool, it takes the configuration file from its first two arguments.
[ "$1" = -config ] && shift 2
serve_session() {
    local arguments=() handled=0 line flag
    while IFS= read -r line; do
        case "$line" in
        -execute*)
            handled=$((handled + 1))
            [ "${die_after:-0}" -gt 0 ] && [ $handled -gt "${die_after:-0}" ] && exit 3
            act "${arguments[@]}"
            arguments=()
            echo "{ready${line#-execute}}" ;;
        -stay_open)
            IFS= read -r flag
            [ "$flag" = False ] && exit 0 ;;
        *)
            arguments+=("$line") ;;
        esac
    done
    exit 0
}
)SCRIPT";

// @LOG@ log folder, @SESSION@ "refuse" or "serve", @DIE@ commands before dying (0: never),
// @EXIT@ the exit code of a command run as a process of its own.
const char* const scriptTemplate = R"SCRIPT(log='@LOG@'
die_after=@DIE@
shopt -s nullglob dotglob
record() {
    local mode=$1
    shift
    local records=("$log"/*) exists=0 beside=0 name
    if [ $# -gt 0 ]; then
        local last=${@: -1}
        local folder=${last%/*}
        [ "$folder" = "$last" ] && folder=.
        local entries=("$folder"/*)
        beside=${#entries[@]}
        [ -e "$last" ] && exists=1
    fi
    printf -v name '%06d' "${#records[@]}"
    { printf '%s\0%s\0%s\0%s\0' "$mode" "$$" "$exists" "$beside"; printf '%s\0' "$@"; } > "$log/$name"
}
act() {
    record session "$@"
    printf '    1 image files updated\n'
}
if [ "$1" = "-stay_open" ]; then
    [ @SESSION@ = refuse ] && exit 1
    serve_session
fi
record process "$@"
exit @EXIT@
)SCRIPT";

// Each ' becomes '\'' so the text can sit inside a single-quoted shell string; for example, it's
// becomes it'\''s.
QString quotedForScript(const QString& text)
{
    QString quoted = text;
    return quoted.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
}

bool writeExecutable(const QString& path, const QString& script)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(script.toUtf8());
    file.close();
    // Sets the mode to 0700 (owner read, write and execute). Returns false when the file cannot be
    // opened for writing or the permissions cannot be set.
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

FakeTool::FakeTool(QString scriptPath, QString logFolder)
    : m_scriptPath(std::move(scriptPath)), m_logFolder(std::move(logFolder))
{
}

bool FakeTool::install(Session session, int commandsBeforeDying, int exitCode)
{
    // The log folder is made first, because record writes into it; if it cannot be made, no script
    // is written.
    if (!QDir().mkpath(m_logFolder))
        return false;
    // Only DiesAfterCommands passes a count on; Served and Refused get 0, which the script's
    // die_after test reads as never.
    const int dyingAfter = session == Session::DiesAfterCommands ? commandsBeforeDying : 0;
    QString script = QString::fromLatin1(scriptTemplate);
    // Each QString::replace returns the string itself, so the four substitutions chain on script.
    // The script tests the session value only against "refuse".
    script.replace(QStringLiteral("@LOG@"), quotedForScript(m_logFolder))
        .replace(QStringLiteral("@SESSION@"),
                 session == Session::Refused ? QStringLiteral("refuse") : QStringLiteral("serve"))
        .replace(QStringLiteral("@DIE@"), QString::number(dyingAfter))
        .replace(QStringLiteral("@EXIT@"), QString::number(exitCode));
    return installBashScript(m_scriptPath, script);
}

bool FakeTool::installBashScript(const QString& path, const QString& body)
{
    // sessionFunction comes first, so its #!/bin/bash line is the script's first line.
    // serve_session only looks up act when it runs, so it can be defined before the body that
    // defines act.
    return writeExecutable(path, QString::fromLatin1(sessionFunction) + body);
}

bool FakeTool::installFileTool(const QString& path, bool session, const QString& seconds,
                               const QString& startSeconds)
{
    // @SECONDS@ and @START@ are put in unquoted, so they must be text that sleep accepts, such as
    // the default "0.3".
    return installBashScript(path,
                             QStringLiteral(R"SCRIPT(act() {
    case "$1" in
    -tagsFromFile)
        local pieces=("${@:3}") piece
        for piece in "${pieces[@]}"; do
            case "$piece" in -*) continue ;; esac
            cp -- "$piece" "${piece}_exiftool_tmp"
            printf ' tagged' >> "${piece}_exiftool_tmp"
        done
        sleep @SECONDS@
        for piece in "${pieces[@]}"; do
            case "$piece" in -*) continue ;; esac
            mv -- "$piece" "${piece}_original"
            mv -- "${piece}_exiftool_tmp" "$piece"
        done ;;
    -delete_original!)
        local piece
        for piece in "${@:2}"; do rm -f -- "${piece}_original"; done ;;
    esac
}
if [ "$1" = -stay_open ]; then
    [ @SESSION@ = yes ] || exit 1
    sleep @START@
    serve_session
fi
act "$@"
)SCRIPT")
                                 .replace(QStringLiteral("@SESSION@"),
                                          session ? QStringLiteral("yes") : QStringLiteral("no"))
                                 .replace(QStringLiteral("@SECONDS@"), seconds)
                                 .replace(QStringLiteral("@START@"), startSeconds));
}

bool FakeTool::installMarker(const QString& scriptPath, const QString& markerPath)
{
    // Runs under /bin/sh without the session function and never reads standard input; starting it
    // only touches the marker file.
    return writeExecutable(
        scriptPath, QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(quotedForScript(markerPath)));
}

QList<FakeTool::Call> FakeTool::calls() const
{
    QList<Call> calls;
    const QDir folder(m_logFolder);
    // Record names are the zero-padded count of records already present (000000, 000001, …), so
    // sorting by name gives the order of the calls.
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile record(folder.filePath(name));
        if (!record.open(QIODevice::ReadOnly))
            continue;
        // Because every field ends with a NUL, split leaves one empty element at the end, which
        // the next line removes.
        QList<QByteArray> fields = record.readAll().split('\0');
        fields.removeLast(); // every field ends with a NUL
        // A record with fewer than the four fixed fields (mode, process id, exists flag, count of
        // files beside) is skipped.
        if (fields.size() < 4)
            continue;
        Call call;
        call.mode = QString::fromUtf8(fields.takeFirst());
        call.processId = fields.takeFirst().toLongLong();
        call.lastArgumentExisted = fields.takeFirst() == "1";
        call.filesBeside = fields.takeFirst().toInt();
        for (const QByteArray& field : fields)
            call.arguments << QFile::decodeName(field);
        calls << call;
    }
    return calls;
}

QList<QStringList> FakeTool::argumentLists() const
{
    QList<QStringList> lists;
    for (const Call& call : calls())
        lists << call.arguments;
    return lists;
}

QStringList FakeTool::argumentsFor(const pantilo::ToolCommand& command)
{
    const QStringList& arguments = command.arguments;
    // Only a three-argument tag copy is rewritten: {"-tagsFromFile", source, piece} becomes
    // pieceTagCopyArguments(source, {piece}). Any other command is returned unchanged.
    if (arguments.size() == 3 && arguments.first() == QLatin1String("-tagsFromFile"))
        return pantilo::pieceTagCopyArguments(arguments[1], {arguments[2]});
    return arguments;
}
