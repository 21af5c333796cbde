#pragma once

#include "engine/tool/toolcommand.h"

#include <QList>
#include <QString>
#include <QStringList>

// A stand-in for the metadata tool: a script that records every command it is given, run
// as a process of its own or as a session that reads its commands from standard input
// ("-stay_open True -@ -", each command ended by "-execute<N>" and answered "{ready<N>}").
// The run starts the tool through Perl, which hands a script whose first line names another
// interpreter ("#!/bin/bash") over to that one, so the stand-ins are shell scripts.
class FakeTool {
public:
    enum class Session { Served, Refused, DiesAfterCommands };

    struct Call {
        QString mode; // "process" or "session"
        qint64 processId = 0;
        bool lastArgumentExisted = false; // whether a file of the last argument's name was there
        int filesBeside = 0;              // entries in the last argument's folder at that moment
        QStringList arguments;
    };

    // The script will be written at scriptPath; its records go to logFolder.
    FakeTool(QString scriptPath, QString logFolder);

    // Writes the script (mode 0700). A session that dies does so on receiving command
    // number commandsBeforeDying + 1, without carrying it out. exitCode is what a command run
    // as a process of its own returns.
    bool install(Session session = Session::Served, int commandsBeforeDying = 0, int exitCode = 0);

    // Every command received so far, in order.
    QList<Call> calls() const;
    // Only the arguments of every command, in order.
    QList<QStringList> argumentLists() const;

    const QString& scriptPath() const { return m_scriptPath; }

    // Writes a bash script (mode 0700) of body after the shell function serve_session, which
    // serves a session for the tool that body makes: it reads commands from standard input,
    // hands each to body's own function act and answers it; it ends the script at
    // "-stay_open False", and, when body sets die_after above 0, on receiving command number
    // die_after + 1 (exit code 3, without carrying it out).
    static bool installBashScript(const QString& path, const QString& body);

    // A tool that handles files the way ExifTool does, slowly: a tag copy writes each piece
    // it names, with " tagged" added at its end, to "<piece>_exiftool_tmp", waits the given
    // seconds, then moves the piece to "<piece>_original" and the new file in its place; a
    // backup delete removes "<piece>_original". A session (when served) takes startSeconds
    // before it reads its first command, as the real tool takes to load.
    static bool installFileTool(const QString& path, bool session,
                                const QString& seconds = QStringLiteral("0.3"),
                                const QString& startSeconds = QStringLiteral("0"));

    // A tool that does nothing but leave a file at markerPath when it is started at all.
    static bool installMarker(const QString& scriptPath, const QString& markerPath);

    // The arguments the tool receives for a command a run hands the runner: a tag copy into
    // a piece reaches it as the copy that leaves out the whole picture's tags.
    static QStringList argumentsFor(const pantilo::ToolCommand& command);

private:
    QString m_scriptPath;
    QString m_logFolder;
};
