#pragma once

#include "engine/platform/stemclaims.h"
#include "engine/split/entryoutputs.h"
#include "engine/split/losslessentry.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

namespace pantilo {

// Where a piece is written: "<folder>/Holiday_0001" + ".jpg".
struct PieceTarget {
    QString base;         // the path without its extension
    QString stem;         // base without "_" and its number: what every piece of the entry shares
    QString extension;    // ".bmp", ".png" or ".jpg"
    bool renamed = false; // the base name is not the source's, so as to replace nothing

    QString path() const { return base + extension; }
};

// The state of one split run, made when it starts and dropped when it ends, so that no run
// inherits anything of the one before; values are kept across steps as the run's variables.
struct SplitRunState {
    QString toolPath;
    bool toolUsable = false;
    QString entryPath;     // of the entry in hand
    QStringList nameParts; // of the entry's file name
    qint32 lastCellIndex = 0;
    PieceTarget piece; // the piece in hand
    // The entry in hand when it is cut from its compressed blocks; none otherwise.
    std::unique_ptr<LosslessEntry> lossless;
    EntryOutputs outputs; // of the entry in hand
    int entryCount = 0;
    // Where earlier entries of this run wrote pieces (PieceTarget::stem), and where this entry
    // did: a later entry never writes over them.
    QSet<QString> stemsOfEarlierEntries;
    QSet<QString> stemsOfThisEntry;
    StemClaims stemClaims;           // on this entry's stem, when the run keeps files
    QSet<QString> foldersCleared;    // of what ended runs left there, once a run
    bool tagFailureReported = false; // for the entry in hand
    bool stopRequested = false;
    bool stopped = false;
    qint64 piecesDone = 0;
    qint64 piecesInRun = 0; // as the run sees it when it stops
};

} // namespace pantilo
