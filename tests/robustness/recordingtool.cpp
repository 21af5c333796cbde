/*
 * Installs a Perl script that appends every command it receives to a log, reads that log back as
 * argument lists, and installs a shell script that only touches a marker file. install puts the
 * escaped log path into the script text, and writeExecutable saves the result with owner-only
 * permissions. commands then parses the NUL-ended fields that the script appended.
 */
#include "tests/robustness/recordingtool.h"

#include <QFile>

namespace recordingtool {

namespace {

// Each command goes to the log as its argument count and its arguments, every field ended
// by a NUL byte, so that no character of an argument can blur where it ends.
const char script[] = R"(#!/usr/bin/perl
use strict;
use warnings;
open(my $log, '>>', '@LOG@') or die "log: $!";
binmode $log;
select((select($log), $| = 1)[0]);
sub record { print $log join('', map { "$_\0" } scalar(@_), @_); }
if (@ARGV == 4 && $ARGV[0] eq '-stay_open' && $ARGV[2] eq '-@' && $ARGV[3] eq '-') {
    $| = 1;
    my @arguments;
    while (my $line = <STDIN>) {
        chomp $line;
        if ($line =~ /^-execute(\d*)$/) {
            record(@arguments);
            @arguments = ();
            print "{ready$1}\n";
        } elsif ($line eq '-stay_open') {
            exit 0;
        } else {
            push @arguments, $line;
        }
    }
    exit 0;
}
record(@ARGV);
)";

bool writeExecutable(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return false;
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

bool install(const QString& toolPath, const QString& logPath)
{
    QByteArray content(script);
    QByteArray log = QFile::encodeName(logPath);
    // The path goes inside a single-quoted Perl string, where only backslash and quote are
    // special. Backslashes are doubled first, so the backslashes added before quotes are not
    // doubled again.
    log.replace("\\", "\\\\").replace("'", "\\'");
    content.replace("@LOG@", log);
    return writeExecutable(toolPath, content);
}

QList<QStringList> commands(const QString& logPath)
{
    QFile file(logPath);
    QList<QStringList> commands;
    if (!file.open(QIODevice::ReadOnly))
        return commands;
    const QList<QByteArray> fields = file.readAll().split('\0');
    // A count needs at least one field after it, so the empty field after the final NUL is never
    // read as a count. For example, "1\0a\0" splits into "1", "a", "" and yields the single
    // command [a].
    for (qsizetype at = 0; at + 1 < fields.size();) {
        const int count = fields[at++].toInt();
        QStringList arguments;
        for (int i = 0; i < count && at < fields.size(); ++i)
            arguments << QFile::decodeName(fields[at++]);
        commands << arguments;
    }
    return commands;
}

bool installMarker(const QString& toolPath, const QString& markerPath)
{
    QByteArray quoted = QFile::encodeName(markerPath);
    // Inside shell single quotes nothing can be escaped. Each quote therefore closes the string,
    // adds an escaped quote and reopens it.
    quoted.replace("'", "'\\''");
    return writeExecutable(toolPath, "#!/bin/sh\ntouch '" + quoted + "'\n");
}

} // namespace recordingtool
