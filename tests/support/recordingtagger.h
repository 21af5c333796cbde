#pragma once

#include "engine/errors/runtimeerror.h"
#include "engine/tool/piecetagger.h"

#include <QList>
#include <QStringList>

#include <utility>

// Records what a run asks of the tagger, in order, and runs nothing.
//
// calls holds "tag <piece> from <source>" and "settle <piece>"; sources the source of each
// beginSource with "+ stand-in" when one came with it. With copyFailure set, every piece
// settled is told back as a failed copy. An intent named in failing ("source",
// "tag" or "settle") raises the given error instead.
class RecordingTagger : public pantilo::PieceTagger {
public:
    void beginRun(const QString& toolPath) override
    {
        program = toolPath;
        ++runs;
    }
    void beginSource(const QString& source, const QByteArray& standIn) override
    {
        fail(QStringLiteral("source"));
        m_source = source;
        sources << source + (standIn.isEmpty() ? QString() : QStringLiteral(" + stand-in"));
    }
    qint32 tagPiece(const QString& piece, const pantilo::TagProgress& progress) override
    {
        fail(QStringLiteral("tag"));
        calls << QStringLiteral("tag %1 from %2").arg(piece, m_source);
        progressArguments << QStringLiteral("%1|%2|%3")
                                 .arg(progress.text)
                                 .arg(progress.value)
                                 .arg(progress.count);
        return 0;
    }
    qint32 settlePiece(const QString& piece) override
    {
        fail(QStringLiteral("settle"));
        calls << QStringLiteral("settle ") + piece;
        if (!copyFailure.isEmpty())
            m_failures << pantilo::TagFailure{m_source, copyFailure};
        return 0;
    }
    void endSource() override { ++sourcesEnded; }
    QList<pantilo::TagFailure> takeFailures() override { return std::exchange(m_failures, {}); }
    void finish() override { ++finishCalls; }

    QString program; // the tool's path of the last run begun
    int runs = 0;
    QStringList sources;
    QStringList calls;
    QStringList progressArguments; // "text|value|count" of each tag copy
    int finishCalls = 0;
    int sourcesEnded = 0;
    QString copyFailure; // when set, every piece settled is told as a failed copy of this reason
    QString failing;
    pantilo::ErrorNumber failure = pantilo::PermissionDenied;

private:
    void fail(const QString& intent) const
    {
        if (intent == failing)
            throw pantilo::RuntimeError(failure);
    }

    QString m_source;
    QList<pantilo::TagFailure> m_failures;
};
