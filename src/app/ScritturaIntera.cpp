#include "ScritturaIntera.h"

#include <unistd.h>

#include <QSaveFile>
#include <cerrno>

#include "Motivi.h"

namespace scrittura {

bool Completa(QSaveFile& file, const QString& percorso, QString* errore, QFileDevice::FileError* codice) {
  auto fallita = [&](const QString& perche) {
    if (errore) *errore = perche;
    if (codice) *codice = file.error() != QFileDevice::NoError ? file.error() : QFileDevice::WriteError;
    // (Given up: the file written beside goes, the one named is untouched.)
    file.cancelWriting();
    file.commit();
    return false;
  };
  if (!file.isOpen()) return fallita(motivo::DelSistema(file.errorString()));
  // A write refused before (the file remembers it), or what the buffer
  // still holds refused now.
  if (file.error() != QFileDevice::NoError || !file.flush()) {
    // A buffer the disk took only in part fails without the system's
    // reason; what is left of it, tried again, fails with it.
    file.flush();
    return fallita(motivo::ScritturaFallita(file, percorso));
  }
  // The bytes on the disk before the name is taken: a file system that
  // says only now that it has no room (a network one, a quota) is heard.
  // (One that cannot sync, a pipe say, has nothing more to do.)
  if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != ENOTSUP)
    return fallita(motivo::DelSistema(errno));
  if (!file.commit()) {
    if (errore) *errore = motivo::DelSistema(file.errorString());
    if (codice) *codice = file.error() != QFileDevice::NoError ? file.error() : QFileDevice::RenameError;
    return false;
  }
  return true;
}

}  // namespace scrittura
