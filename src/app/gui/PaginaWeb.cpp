#include "PaginaWeb.h"

#include <QDesktopServices>
#include <QUrl>

#include "Log.h"
#include "mFunz.h"

namespace App {

bool ApriPaginaWeb(const QString& indirizzo, const QString& titolo) {
  if (indirizzo.isEmpty()) return false;
  if (QDesktopServices::openUrl(QUrl(indirizzo))) return true;
  Log::Write(QStringLiteral("App.ApriPaginaWeb - nessun browser ha aperto ") + indirizzo);
  mFunz::ShowDialog(titolo, QStringLiteral("La pagina non si è aperta nel browser."),
                    QStringLiteral("Non è stato trovato un browser web con cui aprirla. Per leggerla, apri a mano "
                                   "questo indirizzo in un browser:\n\n") +
                        indirizzo,
                    false);
  return false;
}

}  // namespace App
