#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>

namespace pantilo {

// The piece names a run that keeps the folder's files is writing under, claimed so that runs
// writing into one folder at once never pick the same free name. A claim on a stem
// ("/out/IMG_0001" for "/out/IMG_0001_0001.jpg" …) is a hidden file beside the pieces,
// "/out/.IMG_0001.pantilo-claim", locked by the run that holds it; the system ends the lock
// with its process, so a killed run's claim passes to the next run that asks.
class StemClaims {
public:
    StemClaims() = default;
    ~StemClaims();
    StemClaims(const StemClaims&) = delete;
    StemClaims& operator=(const StemClaims&) = delete;

    // Whether this run holds the claim on stem now; false while another run holds it, and
    // when its claim file is another user's or (being there already) takes no lock. A stem
    // too long for a claim file's name is claimed under its start and a hash of it. A
    // claim that cannot be made (a folder the run may not write, a file system without
    // locks) is no claim of anyone's: true, and the run goes on as without claims (the
    // piece's own write says what is wrong with the folder).
    bool claim(const QString& stem);
    // Why claims were found held since last asked, one line each ("/out/.IMG.pantilo-claim is
    // claimed by another run or user: the next free name is taken"), for the run to tell.
    QStringList takeNotes() { return std::exchange(m_notes, {}); }
    // Gives up the claim, removing its file.
    void release(const QString& stem);
    void releaseAll();

private:
    QHash<QString, int> m_held; // stem → the locked claim file's descriptor
    QStringList m_notes;        // not yet taken
};

// When name (in the folder open at folder) is a claim file: removes it unless a run holds it
// (a run that has ended holds none), and true; false for any other name.
bool removeClaimIfUnheld(int folder, const char* name);

} // namespace pantilo
