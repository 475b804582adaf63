/*
 * Loads the library holding the online-play window on demand and passes each opening request to
 * the function registered for it. Apri calls CaricaModulo only while neither that function nor a
 * library is present; loading is expected to lead to a call of Registra, which fills the shared
 * Stato. CaricaModulo returns its failures as text, and Apri shows them.
 */
#include "ModuloGiocaOnline.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include "Log.h"
#include "Motivi.h"
#include "mFunz.h"

namespace giocaonline {
namespace {

// A set modulo with a null apertura means a library that loaded but registered nothing; the
// reverse means the window's code was linked in directly.
struct Stato {
  Apertura apertura = nullptr;
  QStringList cartelle;  // set by tests; empty: the program's own
  QLibrary* modulo = nullptr;
};

Stato& S() {
  // Created at the first call, so Registra can safely run from another file's static initialiser
  // before main.
  static Stato s;
  return s;
}

// Loads the module; "" when it is loaded and registered, else what went wrong.
QString CaricaModulo() {
  Stato& s = S();
  QStringList provati;
  for (const QString& cartella : CartelleModulo()) {
    const QString percorso = QDir(cartella).filePath(NomeModulo());
    // Only a missing file leads on to the next folder. The first file found decides the outcome,
    // even if it then fails to load.
    if (!QFileInfo::exists(percorso)) {
      provati << QDir::toNativeSeparators(percorso);
      continue;
    }
    // Every symbol resolved as it loads: a module that does not fit the
    // program fails here, not in the middle of the window.
    auto* libreria = new QLibrary(percorso, QCoreApplication::instance());
    libreria->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    Log::Write("giocaonline.CaricaModulo - " + percorso);
    if (!libreria->load()) {
      const QString errore = motivo::DelSistema(libreria->errorString());
      Log::Write("giocaonline.CaricaModulo - non caricato: " + errore);
      delete libreria;
      return QStringLiteral("La libreria %1 non si carica: %2").arg(QDir::toNativeSeparators(percorso), errore);
    }
    // Never unloaded: the web engine it brings stays for the rest of the run.
    s.modulo = libreria;
    if (!s.apertura) {
      Log::Write("giocaonline.CaricaModulo - la libreria non apre la finestra: " + percorso);
      return QStringLiteral("La libreria %1 non contiene la finestra Gioca OnLine.")
          .arg(QDir::toNativeSeparators(percorso));
    }
    return QString();
  }
  Log::Write("giocaonline.CaricaModulo - libreria assente: " + provati.join(QStringLiteral(", ")));
  return QStringLiteral("Manca la libreria %1 (cercata in %2).")
      .arg(NomeModulo(), provati.join(QStringLiteral(", ")));
}

}  // namespace

void Registra(Apertura apertura) { S().apertura = apertura; }

bool Disponibile() { return S().apertura != nullptr; }

QString NomeModulo() { return QStringLiteral("libquintora_online.so"); }

QStringList CartelleModulo() {
  const Stato& s = S();
  if (!s.cartelle.isEmpty()) return s.cartelle;
  const QString bin = QCoreApplication::applicationDirPath();
  // With the program in /opt/app/bin this gives /opt/app/lib/quintora, then /opt/app/bin.
  return {QDir::cleanPath(bin + QStringLiteral("/../lib/quintora")), bin};
}

// An empty list brings back the default folders.
void ImpostaCartelleModulo(const QStringList& cartelle) { S().cartelle = cartelle; }

bool Apri(const Consegna& consegna) {
  Stato& s = S();
  // A failed load leaves both null, so the next request tries again, and a library installed
  // meanwhile is found without a restart.
  if (!s.apertura && !s.modulo) {
    const QString errore = CaricaModulo();
    if (!errore.isEmpty()) {
      mFunz::ShowDialog(QString::fromUtf8(kTitoloErrore), QString::fromUtf8(kMessaggioErrore),
                        errore + QStringLiteral("\n\nIl resto del programma funziona come sempre; per giocare online "
                                                "reinstallare il programma."),
                        false);
      return false;
    }
  }
  // Reached when an earlier call loaded a library that registered nothing; that first call
  // reported it through CaricaModulo's text.
  if (!s.apertura) {
    mFunz::ShowDialog(QString::fromUtf8(kTitoloErrore), QString::fromUtf8(kMessaggioErrore),
                      QStringLiteral("La libreria della finestra non la contiene: reinstallare il programma."), false);
    return false;
  }
  s.apertura(consegna);
  return true;
}

}  // namespace giocaonline
