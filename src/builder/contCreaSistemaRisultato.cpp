// The builder page's result grid and saving.
//
// grdSistema is a GrigliaRidotto (RidottoModel.h): "Visualizza sistema
// elaborato" gives it a copy of the reduced system, whose rows it computes as
// it paints them; its marks read the page's condition state at every paint.
// "Salva sistema" stores the system with the settings it was made with and
// all its columns in one transaction (SistemaSalvato.h) under the name
// confirmed in wNomeSistema, on a worker thread with a progress bar in place
// of the button, then the saved-systems page reloads its list on it.
// Both commands work only on a complete system that still belongs to the
// page: after a stopped, refused or empty run, while a run or a save goes on,
// or once the numbers, the guarantee or a condition changed since the run (or
// the restore) that made it, they are disabled, and reached all the same (a
// push from code) they say why and do nothing. A system restored in part can
// be shown but not saved again.
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "ControlPaint.h"
#include "Log.h"
#include "CustButton.h"
#include "Numbers90.h"
#include "RidottoModel.h"
#include "SistemaSalvato.h"
#include "contCheckBox.h"
#include "contCreaSistema.h"
#include "mFunz.h"
#include "systems/contSistemiSalvati.h"
#include "ui/main/wMain.h"
#include "wNomeSistema.h"

namespace {

GrigliaRidotto* Griglia(GrigliaRidotto* v) { return v; }

// True when the command has something to work on; otherwise tells the user why not.
bool SistemaPronto(const contCreaSistema& p, bool salvare, const QString& titolo) {
  QString messaggio;
  const QString motivo = p.MotivoSenzaRisultato(salvare, &messaggio);
  if (motivo.isEmpty()) return true;
  mFunz::ShowDialog(titolo, messaggio, motivo, false);
  return false;
}

}  // namespace

StatoPitturaRisultato contCreaSistema::StatoGriglia() const {
  // The page's colours and its current marks, from the conditions as the
  // boxes and fields have set them.
  StatoPitturaRisultato s;
  static_cast<GridPalette&>(s) = *this;
  const engine::Condizioni& c = stato_.oCondizioni;
  s.bGemelli = c.bGemelli;
  s.bGrpNum = {c.bGrpNum1, c.bGrpNum2, c.bGrpNum3};
  s.GrpNums = {c.GrpNums1, c.GrpNums2, c.GrpNums3};
  s.ColoreGruppo = {chkGrpNum1->ColorCheck, chkGrpNum2->ColorCheck, chkGrpNum3->ColorCheck};
  s.bUsaFissa = {c.bUsaFissa1, c.bUsaFissa2};
  s.Fissa = {c.iFissaNum1, c.iFissaNum2};
  return s;
}

salvataggio::ImpostazioniSistema contCreaSistema::ImpostazioniCorrenti() const {
  // The conditions as the handlers keep them, which a run reads too: a record
  // saved with these settings holds the values its columns were made with.
  return {oNumeri->GetNumeriSelezionati(), cboRiduzione->currentIndex(), stato_.oCondizioni};
}

QString contCreaSistema::MotivoSenzaRisultato(bool salvare, QString* messaggio) const {
  const QString nessuno = salvare ? QStringLiteral("Nessun sistema da salvare")
                                  : QStringLiteral("Nessun sistema da visualizzare");
  if (messaggio) *messaggio = nessuno;
  if (bInCorso_) return QStringLiteral("È in corso un'elaborazione: attendi che finisca o fermala.");
  if (bSalvataggio_) return QStringLiteral("È in corso il salvataggio del sistema: attendi che finisca o fermalo.");
  if (!SistemaDisponibile()) {
    const engine::EsitoElaborazione esito = oMotore.UltimoEsito();
    switch (esito.stato) {
      case engine::StatoEsito::Fermato:
        return QStringLiteral(
            "L'ultima elaborazione è stata fermata prima della fine: il sistema non è completo. "
            "Premi \"Elabora sistema\" per generarlo di nuovo.");
      case engine::StatoEsito::Vuoto:
        return QStringLiteral(
            "L'ultima elaborazione non ha prodotto colonne: nessuna combinazione rispetta le condizioni.");
      case engine::StatoEsito::Rifiutato:
        return esito.spiegazione.isEmpty() ? QStringLiteral("L'ultima elaborazione non è stata eseguita.")
                                            : esito.spiegazione;
      case engine::StatoEsito::Completato:
        break;
    }
    return QStringLiteral("Non c'è un sistema elaborato con colonne: scegli i numeri e premi \"Elabora sistema\".");
  }
  if (!impRisultato_ || !salvataggio::StessoSistema(*impRisultato_, ImpostazioniCorrenti())) {
    if (messaggio) *messaggio = QStringLiteral("Impostazioni cambiate");
    return QStringLiteral(
        "I numeri, la garanzia o le condizioni sono cambiati dopo l'ultima elaborazione: il sistema elaborato "
        "non corrisponde più a quello che la pagina mostra. Premi \"Elabora sistema\" per generarlo di nuovo.");
  }
  if (salvare && !risultatoIncompleto_.isEmpty()) {
    if (messaggio) *messaggio = QStringLiteral("Sistema caricato in parte");
    return risultatoIncompleto_;
  }
  return {};
}

void contCreaSistema::SegnaRisultatoIncompleto(const QString& motivo) {
  risultatoIncompleto_ = motivo;
  AbilitaComandiRisultato();
}

void contCreaSistema::CreaGrigliaRisultato() {
  auto* griglia = new GrigliaRidotto(this);
  grdSistema = griglia;
  grdSistema->setObjectName(QStringLiteral("grdSistema"));
  grdSistema->setGeometry(935, 330, 320, 344);
  griglia->Stato = [this] { return StatoGriglia(); };
  grdSistema_Open();

  // A veil over the rows of a withdrawn system and a notice above it; the
  // mouse goes through both to the grid.
  rctRisultatoRitirato = new QWidget(grdSistema);
  rctRisultatoRitirato->setObjectName(QStringLiteral("rctRisultatoRitirato"));
  rctRisultatoRitirato->setAttribute(Qt::WA_TransparentForMouseEvents);
  rctRisultatoRitirato->setAutoFillBackground(true);
  QPalette velo = rctRisultatoRitirato->palette();
  velo.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xFF, 170));
  rctRisultatoRitirato->setPalette(velo);
  rctRisultatoRitirato->hide();
  lblStatoRisultato = new QLabel(grdSistema);
  lblStatoRisultato->setObjectName(QStringLiteral("lblStatoRisultato"));
  lblStatoRisultato->setWordWrap(true);
  lblStatoRisultato->setAlignment(Qt::AlignCenter);
  lblStatoRisultato->setMargin(8);
  lblStatoRisultato->setFont(ctlpaint::MakeFont(QStringLiteral("Open Sans"), 13, true, false));
  lblStatoRisultato->setAttribute(Qt::WA_TransparentForMouseEvents);
  lblStatoRisultato->setAutoFillBackground(true);
  lblStatoRisultato->setFrameShape(QFrame::Box);
  QPalette p = lblStatoRisultato->palette();
  p.setColor(QPalette::Window, QColor(0xFF, 0xF4, 0xCC));
  p.setColor(QPalette::WindowText, QColor(0x33, 0x33, 0x33));
  lblStatoRisultato->setPalette(p);
  lblStatoRisultato->hide();
  tmrStatoRisultato = new QTimer(this);
  tmrStatoRisultato->setObjectName(QStringLiteral("tmrStatoRisultato"));
  tmrStatoRisultato->setSingleShot(true);
  tmrStatoRisultato->setInterval(5000);
  connect(tmrStatoRisultato, &QTimer::timeout, this, [this] { MostraStatoRisultato(QString()); });
  grdSistema->viewport()->installEventFilter(this);
}

void contCreaSistema::MostraStatoRisultato(const QString& testo, bool velo) {
  tmrStatoRisultato->stop();
  lblStatoRisultato->setText(testo);
  lblStatoRisultato->setVisible(!testo.isEmpty());
  rctRisultatoRitirato->setVisible(velo);
  PosizionaStatoRisultato();
  rctRisultatoRitirato->raise();
  lblStatoRisultato->raise();
}

void contCreaSistema::PosizionaStatoRisultato() {
  // The veil over the rows' area, the notice across its top, as tall as its
  // text needs.
  const QRect area = grdSistema->viewport()->geometry();
  rctRisultatoRitirato->setGeometry(area);
  const int larghezza = std::max(40, area.width() - 16);
  const int altezza = std::min(std::max(40, area.height() - 16), lblStatoRisultato->heightForWidth(larghezza));
  lblStatoRisultato->setGeometry(area.x() + 8, area.y() + 8, larghezza, altezza);
}

void contCreaSistema::AggiornaStatoRisultato() {
  StatoRisultato ora = StatoRisultato::Nessuno;
  salvataggio::Differenze d;
  if (SistemaDisponibile() && impRisultato_) {
    d = salvataggio::Confronta(*impRisultato_, ImpostazioniCorrenti());
    ora = d.Nessuna() ? StatoRisultato::Offerto : StatoRisultato::Ritirato;
  }
  const QString dopo = risultatoCaricato_ ? QStringLiteral("dopo il caricamento del sistema salvato")
                                          : QStringLiteral("dopo l'elaborazione");
  if (ora == StatoRisultato::Ritirato) {
    // The rows belong to other settings: they stay under the veil, no
    // longer the page's result.
    QStringList cosa;
    if (d.numeri) cosa << QStringLiteral("Numeri");
    if (d.garanzia) cosa << (cosa.isEmpty() ? QStringLiteral("Garanzia") : QStringLiteral("garanzia"));
    if (d.condizioni) cosa << (cosa.isEmpty() ? QStringLiteral("Condizioni") : QStringLiteral("condizioni"));
    const QString elenco = cosa.size() < 3 ? cosa.join(QStringLiteral(" e "))
                                           : cosa[0] + QStringLiteral(", ") + cosa[1] + QStringLiteral(" e ") + cosa[2];
    // "Numeri" is masculine, and so is any list with it; the others are feminine.
    const QString cambiati = d.numeri ? QStringLiteral("cambiati")
                             : cosa.size() == 1 && d.garanzia ? QStringLiteral("cambiata")
                                                              : QStringLiteral("cambiate");
    MostraStatoRisultato(elenco + " " + cambiati + " " + dopo + QStringLiteral(": premi Elabora sistema"), true);
  } else if (ora == StatoRisultato::Offerto && statoRisultato_ == StatoRisultato::Ritirato) {
    const QString come = risultatoCaricato_ ? QStringLiteral("al caricamento del sistema salvato")
                                            : QStringLiteral("all'elaborazione");
    const bool righe = Griglia(grdSistema)->ListCount() > 0;
    MostraStatoRisultato(QStringLiteral("Impostazioni di nuovo come ") + come +
                         (righe ? QStringLiteral(": il sistema mostrato è di nuovo quello della pagina")
                                : QStringLiteral(": il sistema è di nuovo disponibile, premi Visualizza sistema "
                                                 "elaborato")));
    // Over rows that are the page's again, the notice does not stay.
    if (righe) tmrStatoRisultato->start();
  } else if (ora == StatoRisultato::Nessuno) {
    MostraStatoRisultato(QString());
  }
  statoRisultato_ = ora;
}

void contCreaSistema::grdSistema_Open() { RimuoviRigheRisultato(); }

void contCreaSistema::RimuoviRigheRisultato() { Griglia(grdSistema)->Modello()->Svuota(); }

void contCreaSistema::RichiediRidisegnoRisultato() { grdSistema->viewport()->update(); }

bool contCreaSistema::grdSistema_SortColumn(qint64 colonna) {
  return GrigliaRidotto::SortColumn(static_cast<int>(colonna));
}

void contCreaSistema::VisualizzaRidotto(std::optional<ColonneCompatte> vista) {
  RimuoviRigheRisultato();
  if (!SistemaPronto(*this, false, QStringLiteral("Visualizza sistema elaborato"))) return;
  RiempiRisultato(std::move(vista));
}

bool contCreaSistema::RiempiRisultato(std::optional<ColonneCompatte> vista) {
  RimuoviRigheRisultato();
  if (!MotivoSenzaRisultato(false).isEmpty()) return false;
  // A copy made beforehand is taken only while it still holds the result.
  if (vista && vista->Count() == Ridotte().Count()) Griglia(grdSistema)->Modello()->Imposta(std::move(*vista));
  else Griglia(grdSistema)->Modello()->Imposta(Ridotte());
  MostraStatoRisultato(QString());
  return true;
}

void contCreaSistema::SalvaSistema() {
  const QString titolo = QStringLiteral("Salva sistema");
  if (!SistemaPronto(*this, true, titolo)) return;
  // A file that takes no system (not open, damaged, only to be read, or whose
  // saved columns cannot be read) is said before a name is asked.
  if (!PuoiSalvare(titolo, false)) return;

  // The record describes the settings the columns were made with.
  SS01_SISTEMI record = salvataggio::RecordSistema(*impRisultato_, Ridotte().Count(), QDate::currentDate());
  QWidget* proprietario = ParentWindow ? static_cast<QWidget*>(ParentWindow) : window();
  wNomeSistema dlg;
  dlg.txtNome->setText(salvataggio::NomeProposto(record));
  dlg.bDaSalvare = false;
  {
    // Until it is answered, a program ended from outside names the save
    // among the writes not made, with the name typed so far.
    const std::shared_ptr<void> risposta =
        userDB::RispostaAttesa(QStringLiteral("un nuovo sistema"),
                               [d = QPointer<wNomeSistema>(&dlg)] { return d ? d->txtNome->text() : QString(); });
    dlg.ShowModalWithin(proprietario);
  }
  if (!dlg.bDaSalvare) return;
  record.SS01_NOME = dlg.NomeSistema;
  SalvaQuandoLibero(record, false);
}

void contCreaSistema::SalvaQuandoLibero(const SS01_SISTEMI& record, bool rilascio) {
  // A user database another program held at the start and has let go since
  // is opened first: the save does not refuse for a cause that is gone. One
  // whose check goes on is written only after its verdict, and one another
  // program holds (even for reading) once it lets go: the page says it
  // waits, and takes no other command meanwhile. `rilascio`: the save's
  // begin met a hold taken after the look, and waits for its end.
  salvataggioInAttesa_ = true;
  // What waits for the file: SQLite's check of it, or a reading of the
  // program's own (or the look at a file another program holds).
  const QString attesa = !rilascio && userDB::InControllo() ? "finisce il controllo del " + userDB::NomeFile()
                         : !rilascio && userDB::LettureProprie()
                             ? QStringLiteral("finisce la lettura in corso delle colonne di un sistema")
                             : "il " + userDB::NomeFile() + QStringLiteral(" è disponibile");
  auto comando = [this, record] {
    if (std::exchange(salvataggioInAttesa_, false) && attesaMostrata_) {
      attesaMostrata_ = false;
      MostraStatoRisultato(QString());
      AbilitaOggettiPerElaborazione(true);
    }
    AvviaSalvataggio(record);
  };
  const QString cosa = QStringLiteral("il sistema \"%1\"").arg(record.SS01_NOME);
  if (rilascio) userDB::AttendiRilascio(this, comando, cosa);
  else userDB::ConDatabaseAperto(this, comando, cosa);
  if (salvataggioInAttesa_) {
    attesaMostrata_ = true;
    nomeInAttesa_ = record.SS01_NOME;
    AbilitaOggettiPerElaborazione(false);
    // Nothing runs yet that "Ferma" could stop: the save waits (a close
    // asks whether to give it up).
    cmdFerma->setEnabled(false);
    MostraAttesaSalvataggio(attesa);
  }
}

void contCreaSistema::MostraAttesaSalvataggio(const QString& attesa) {
  if (!salvataggioInAttesa_ || !attesaMostrata_ || attesa.isEmpty()) return;
  MostraStatoRisultato(QStringLiteral("Il sistema \"%1\" sarà salvato appena %2.").arg(nomeInAttesa_, attesa));
}

void contCreaSistema::AvviaSalvataggio(SS01_SISTEMI record) {
  const QString titolo = QStringLiteral("Salva sistema");
  // Whatever the dialog's time allowed, only the system of the page is saved.
  // A save refused is one the player asked for that did not happen (a close
  // that waited for it stays).
  if (!SistemaPronto(*this, true, titolo)) {
    userDB::SegnaScritturaNonRiuscita();
    return;
  }

  // The worker opens a connection of its own to the file: its opening, like
  // its writes, may wait for another program's lock, which the window never
  // does.
  const DbSQLite& db = userDB::Resolve();
  if (!PuoiSalvare(titolo, true)) {
    userDB::SegnaScritturaNonRiuscita();
    return;
  }

  // The worker writes the columns on its own connection; the page shows how
  // far it got and keeps the system as it is meanwhile.
  bSalvataggio_ = true;
  // The readings the program starts itself after the file's opening wait
  // for its end.
  lavoroSalva_ = userDB::LavoroDiScrittura();
  avanzamento_.colonneScritte = 0;
  avanzamento_.ferma = false;
  colonneDaSalvare_ = Ridotte().Count();
  AbilitaOggettiPerElaborazione(false);
  cmdSalvaSistema->hide();
  prgSalva->setRange(0, 1000);
  prgSalva->setValue(0);
  prgSalva->show();
  prgSalva->raise();
  tmrSalva->start();
  if (thrSalva_.joinable()) thrSalva_.join();
  // The engine's columns cannot change meanwhile: runs and restores wait for
  // the save's end, so the worker reads them in place.
  recordSalva_ = record;
  thrSalva_ = std::thread([this, record, file = db.DatabaseFile]() mutable {
    // Another program that took the file since the command looked: nothing
    // is begun (not even the opening, which would wait for its lock), and
    // the save goes back to waiting for it to let go.
    if (userDB::TenutoDaUnAltro(file)) {
      esitoSalva_ = salvataggio::EsitoSalvataggio();
      esitoSalva_.stato = salvataggio::EsitoSalvataggio::NonSalvato;
      esitoSalva_.tenuto = true;
      colonneSalvate_.reset();
      QMetaObject::invokeMethod(this, [this] { FineSalvataggio(); }, Qt::QueuedConnection);
      return;
    }
    // "Ferma" also ends a wait for another program's lock.
    std::unique_ptr<DbSQLite> db = userDB::ConnessioneDelLavoro(file, userDB::kAttesaLavoroMs, &avanzamento_.ferma);
    const ColonneCompatte& colonne = oMotore.Ridotte();
    // Meanwhile, on another core, the block of columns the saved-systems page
    // will show the new system from: it gets them from here rather than
    // reading them back.
    auto copia = std::make_shared<ColonneCompatte>();
    std::thread preparazione([&colonne, &copia] {
      copia->Riserva(colonne.Count());
      for (qint64 i = 0; i < colonne.Count(); ++i) copia->Aggiungi(colonne.ToClsColonna(i));
    });
    esitoSalva_ = salvataggio::Scrivi(record, colonne, db.get(), &avanzamento_);
    db.reset();
    preparazione.join();
    colonneSalvate_ = esitoSalva_.stato == salvataggio::EsitoSalvataggio::Salvato ? std::move(copia) : nullptr;
    QMetaObject::invokeMethod(this, [this] { FineSalvataggio(); }, Qt::QueuedConnection);
  });
}

bool contCreaSistema::PuoiSalvare(const QString& titolo, bool aperto) {
  // Once the name is given the file must be open: a file another program
  // held at the start is written only once the start's opening is done.
  QString perche = aperto && !userDB::Resolve().IsConnected() ? userDB::MotivoNonAperto() : QString();
  if (perche.isEmpty()) perche = userDB::MotivoNonScrivibile();
  if (perche.isEmpty()) perche = userDB::MotivoColonneNonLeggibili();
  if (perche.isEmpty()) return true;
  // The file said to have stayed as it was only when there is one.
  mFunz::ShowDialog(titolo, QStringLiteral("Sistema non salvato"),
                    (QFileInfo::exists(userDB::Resolve().DatabaseFile)
                         ? QStringLiteral("Il sistema non è stato scritto nel ") + userDB::NomeFile() +
                               QStringLiteral(", che è rimasto com'era. Causa: ")
                         : QStringLiteral("Il sistema non è stato salvato. Causa: ")) +
                        perche + QStringLiteral("."),
                    false);
  return false;
}

void contCreaSistema::tmrSalva_Action() {
  const qint64 fatte = avanzamento_.colonneScritte.load(std::memory_order_relaxed);
  prgSalva->setValue(colonneDaSalvare_ > 0 ? static_cast<int>(fatte * 1000 / colonneDaSalvare_) : 0);
}

void contCreaSistema::FineSalvataggio() {
  if (thrSalva_.joinable()) thrSalva_.join();
  tmrSalva->stop();
  prgSalva->hide();
  cmdSalvaSistema->show();
  bSalvataggio_ = false;
  AbilitaOggettiPerElaborazione(true);
  const salvataggio::EsitoSalvataggio esito = esitoSalva_;
  const QString titolo = QStringLiteral("Salva sistema");
  switch (esito.stato) {
    case salvataggio::EsitoSalvataggio::Annullato:
      lavoroSalva_.reset();
      return;
    case salvataggio::EsitoSalvataggio::Fermato:
      userDB::SegnaScritturaNonRiuscita();
      mFunz::DiDaSolo(titolo, QStringLiteral("Salvataggio fermato"), esito.messaggio);
      lavoroSalva_.reset();
      return;
    case salvataggio::EsitoSalvataggio::NonSalvato:
      lavoroSalva_.reset();
      // Another program took the file after the command looked: nothing
      // was begun, and the save waits for it to let go, as the page says.
      if (esito.tenuto) {
        Log::Write(QStringLiteral("contCreaSistema.SalvaSistema - file preso da un altro programma prima "
                                  "dell'inizio: il salvataggio attende che lo lasci libero"));
        SalvaQuandoLibero(recordSalva_, true);
        return;
      }
      userDB::SegnaScritturaNonRiuscita();
      mFunz::DiDaSolo(titolo, QStringLiteral("Sistema non salvato"), esito.messaggio);
      lavoroSalva_.reset();
      return;
    case salvataggio::EsitoSalvataggio::Salvato:
      break;
  }
  // The saved-systems page reloads its list with the new system selected.
  wMain* principale = ParentWindow ? ParentWindow : (wMain::HasInstance() ? wMain::Instance() : nullptr);
  if (principale && principale->cntSistSalvati())
    principale->cntSistSalvati()->SistemaAggiunto(esito.id, std::move(colonneSalvate_));
  colonneSalvate_.reset();
  lavoroSalva_.reset();
}

void contCreaSistema::cmdVisualRidotto_Action() { VisualizzaRidotto(); }

void contCreaSistema::cmdSalvaSistema_Action() {
  // Reached while disabled: say why before touching the fixed numbers.
  if (!SistemaPronto(*this, true, QStringLiteral("Salva sistema"))) return;
  ControllaNumeriFissi();
  SalvaSistema();
}

qint64 contCreaSistema::CaricaRidotte(const QList<ClsColonna>& colonne) {
  // The worker owns the engine while a run goes on.
  if (bInCorso_ || bSalvataggio_) return -1;
  qint64 scartate = 0;
  ImpostaRidotte(ColonneCompatte::FromClsColonne(colonne, &scartate));
  return scartate;
}

bool contCreaSistema::ImpostaRidotte(ColonneCompatte colonne) {
  if (bInCorso_ || bSalvataggio_) return false;
  oMotore.ImpostaRidotte(std::move(colonne));
  impRisultato_ = ImpostazioniCorrenti();
  risultatoIncompleto_.clear();
  // A new system: what was said of the one before goes.
  risultatoCaricato_ = true;
  statoRisultato_ = StatoRisultato::Nessuno;
  MostraStatoRisultato(QString());
  lblColRidottoNum->setText(QLocale(QLocale::Italian, QLocale::Italy).toString(oMotore.Ridotte().Count()));
  AbilitaComandiRisultato();
  return true;
}
