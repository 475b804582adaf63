#pragma once
// Who holds a lock of the system (flock), and how that process is said to
// the player: only what the system shows of it (its number, its program
// file, its user when it is another's, whether it is stopped), never a
// guess.

#include <QString>
#include <QtGlobal>

struct stat;

namespace titolare {

// The process holding the lock of the system (flock) on the file or folder
// that `st` describes, as this computer sees it; `fd` is that file open in
// this process (-1 when it cannot be opened: another user's, readable by its
// owner only). One search: `primo` first (the holder found the time before),
// then the processes /proc/locks lists on that inode, each checked through
// its own open files, through whatever mount it opened them; with the file
// open here, every process this one can see last (a lock left to a process
// its taker started; a file system that /proc/locks names with other device
// numbers). 0 when no process this one can see holds it: a holder of another
// computer (a network folder) or of another process namespace.
qint64 Cerca(const struct stat& st, int fd, qint64 primo = 0);

// The path of an open file of `processo` named `nome` (its last part) on
// which it holds a lock of the system; empty when it holds none (or its
// files cannot be seen).
QString FileTenutoDi(qint64 processo, const QString& nome);

bool Vivo(qint64 processo);
// Stopped (Ctrl+Z in its terminal, SIGSTOP, or held by a debugger): the
// system shows it so; it answers nothing until it is continued.
bool Fermo(qint64 processo);
// The effective user a process runs as: -1 when it cannot be told.
qint64 UtenteDi(qint64 processo);
// The program file a process runs, as it was named when it started; empty
// when it cannot be told (another user's process, or gone).
QString Programma(qint64 processo);

// A process as the player reads it after "da": "dal processo 4242
// (/usr/bin/python3)", "dal processo 4242 dell'utente mario (...)"; "da un
// altro programma" when it is not known.
QString DaProcesso(qint64 processo);

// Whether the folder `cartella` is on a disk other computers may share (a
// network file system, or one served by a program, as sshfs): a lock there
// may be held from elsewhere.
bool DiscoCondiviso(const QString& cartella);

}  // namespace titolare
