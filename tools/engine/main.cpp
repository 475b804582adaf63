// quintora-engine: runs the system generation engine on given numbers,
// conditions and guarantee, and prints the counts and the reduced columns.
//
//   quintora-engine (--numbers 1,5,9,... | --n N) [--g 0..4]
//                   [--shuffled 0,12,5,... | --seed S]
//                   [--fissa1 TEXT] [--fissa2 TEXT] [--somma MIN,MAX]
//                   [--paridispari 24,33,42] [--distmin D] [--distmax D]
//                   [--range 01-15=MIN,MAX ...] [--gemelli MIN,MAX]
//                   [--gruppo1 N,N,...:MIN,MAX] [--gruppo2 ...] [--gruppo3 ...]
//                   [--no-columns]
//
// Standard output: one line
//   integral=<n> conditioned=<n> reduced=<n> seeds=<n> condizionato=<0|1>
// then each reduced column as six numbers, one column a line. The times and
// any message go to standard error. Exit status: 0 a complete system, 1 an
// empty one, 2 a refused run or bad arguments.

#include "Log.h"
#include "MotoreSistema.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <string>

using namespace engine;

namespace {

// Ends the process at once with exit status 2. The callers count on its never returning: MinMax
// reads v[0] and v[1] straight after its check, with no else branch, and so does main after its
// own checks.
[[noreturn]] void Errore(const QString& testo) {
  std::fprintf(stderr, "quintora-engine: %s\n", qPrintable(testo));
  std::exit(2);
}

// Splits at the commas and trims each piece, so "1, 5" gives 1 and 5. A wholly blank text gives an
// empty list, but an empty piece among others, as in "1,,5", ends the program. No range is checked
// here; callers that need a count or a range test the list themselves.
QList<qint64> Interi(const QString& testo, const char* opzione) {
  QList<qint64> out;
  if (testo.trimmed().isEmpty()) return out;
  for (const QString& parte : testo.split(u',')) {
    bool ok = false;
    const qint64 v = parte.trimmed().toLongLong(&ok);
    if (!ok) Errore(QStringLiteral("%1: \"%2\" is not a whole number").arg(QLatin1String(opzione), parte));
    out.append(v);
  }
  return out;
}

// Checks that there are exactly two numbers, not that the first is the smaller. min and max are
// written after the check, in the order given.
void MinMax(const QString& testo, const char* opzione, qint64& min, qint64& max) {
  const QList<qint64> v = Interi(testo, opzione);
  if (v.size() != 2) Errore(QStringLiteral("%1 wants MIN,MAX").arg(QLatin1String(opzione)));
  min = v[0];
  max = v[1];
}

// A fixed-number field given on the command line counts as a ticked box.
void Fissa(const QString& testo, bool& usa, qint64& numero) { LeggiNumeroFisso(true, testo, usa, numero); }

// Splits at the last colon: "1,5,9:1,2" gives the numbers 1, 5, 9 with min 1 and max 2. Nothing
// before the colon gives an empty list of numbers, while the part after it must hold two.
void Gruppo(const QString& testo, bool& usa, QList<qint64>& nums, qint64& min, qint64& max) {
  const qsizetype due = testo.lastIndexOf(u':');
  if (due < 0) Errore(QStringLiteral("--gruppoN wants NUMBERS:MIN,MAX"));
  usa = true;
  nums = Interi(testo.left(due), "--gruppoN");
  MinMax(testo.mid(due + 1), "--gruppoN", min, max);
}

}  // namespace

int main(int argc, char** argv) {
  Log::SetSink([](const QString&) {});  // the trace lines are not wanted here
  Richiesta r;
  // The selection carries a 0 at index 0, so the chosen numbers begin at index 1. Both --numbers
  // and --n rebuild the list in this shape; keep the leading 0 when adding another way to give the
  // numbers.
  r.numeriSelezionati = {0};
  std::optional<quint64> seme;
  bool colonne = true;
  bool numeriDati = false;
  Condizioni& c = r.condizioni;

  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // Takes the next argument and moves the loop's own i past it, so the value is not read again
    // as an option. Call it once for an option: a second call would eat the following argument.
    // The reference a stays on the option itself, which is what the message names.
    auto valore = [&]() -> QString {
      if (i + 1 >= args.size()) Errore(QStringLiteral("%1 wants a value").arg(a));
      return args[++i];
    };
    if (a == u"--numbers") {
      r.numeriSelezionati = QList<qint64>{0} + Interi(valore(), "--numbers");
      numeriDati = true;
    } else if (a == u"--n") {
      const QList<qint64> v = Interi(valore(), "--n");
      // The size is tested first, so v[0] is not read from an empty list. With --n 5 the selection
      // becomes 0,1,2,3,4,5; --n 0 leaves the 0 alone and still counts as numbers given.
      if (v.size() != 1 || v[0] < 0 || v[0] > 90) Errore(QStringLiteral("--n wants a count from 0 to 90"));
      r.numeriSelezionati = {0};
      for (qint64 x = 1; x <= v[0]; ++x) r.numeriSelezionati.append(x);
      numeriDati = true;
    } else if (a == u"--g") {
      const QList<qint64> v = Interi(valore(), "--g");
      if (v.size() != 1) Errore(QStringLiteral("--g wants one index"));
      r.iGaranzia = v[0];
    } else if (a == u"--shuffled") {
      // Taken as written, with no 0 put in front as --numbers does: the caller gives the leading 0
      // himself, as in 0,12,5.
      r.numeriMescolati = Interi(valore(), "--shuffled");
    } else if (a == u"--seed") {
      bool ok = false;
      // The optional keeps a run without --seed apart from one with seed 0.
      seme = valore().toULongLong(&ok);
      if (!ok) Errore(QStringLiteral("--seed wants a whole number"));
    } else if (a == u"--fissa1") {
      Fissa(valore(), c.bUsaFissa1, c.iFissaNum1);
    } else if (a == u"--fissa2") {
      Fissa(valore(), c.bUsaFissa2, c.iFissaNum2);
    } else if (a == u"--somma") {
      c.bUsaSomme = true;
      MinMax(valore(), "--somma", c.iSommaMin, c.iSommaMax);
    } else if (a == u"--paridispari") {
      c.bUsaPariDispari = true;
      // The codes are read in base ten, so "06" is 6 and matches the first case. The flags add up
      // over the list, and over a repeated option, since none is ever cleared.
      for (qint64 v : Interi(valore(), "--paridispari")) {
        switch (v) {
          case 6: c.bUsaPariDisp06 = true; break;
          case 15: c.bUsaPariDisp15 = true; break;
          case 24: c.bUsaPariDisp24 = true; break;
          case 33: c.bUsaPariDisp33 = true; break;
          case 42: c.bUsaPariDisp42 = true; break;
          case 51: c.bUsaPariDisp51 = true; break;
          case 60: c.bUsaPariDisp60 = true; break;
          default: Errore(QStringLiteral("--paridispari takes 06,15,24,33,42,51,60"));
        }
      }
    } else if (a == u"--distmin") {
      c.bUsaDistMin = true;
      // Parsed by ValoreIntero and not by Interi, so how a malformed distance is treated is
      // decided there and not by the checks of this file.
      c.iDistanzaMin = ValoreIntero(valore());
    } else if (a == u"--distmax") {
      c.bUsaDistMax = true;
      c.iDistanzaMax = ValoreIntero(valore());
    } else if (a == u"--gemelli") {
      c.bGemelli = true;
      MinMax(valore(), "--gemelli", c.iGemelliMin, c.iGemelliMax);
    } else if (a == u"--range") {
      const QString v = valore();
      const qsizetype uguale = v.indexOf(u'=');
      if (uguale < 0) Errore(QStringLiteral("--range wants NAME=MIN,MAX, as 01-15=1,2"));
      const QString nome = v.left(uguale);
      qint64 min = 0, max = 0;
      MinMax(v.mid(uguale + 1), "--range", min, max);
      // Ties each range name to its three fields in the conditions, by pointer, so a match below
      // writes straight into c. Several --range options with different names add up; the same name
      // given again replaces its limits.
      struct { const char* n; bool* on; qint64* mn; qint64* mx; } t[] = {
          {"01-15", &c.bGrp01_15, &c.iGrp01_15_Min, &c.iGrp01_15_Max},
          {"16-30", &c.bGrp16_30, &c.iGrp16_30_Min, &c.iGrp16_30_Max},
          {"31-45", &c.bGrp31_45, &c.iGrp31_45_Min, &c.iGrp31_45_Max},
          {"46-60", &c.bGrp46_60, &c.iGrp46_60_Min, &c.iGrp46_60_Max},
          {"61-75", &c.bGrp61_75, &c.iGrp61_75_Min, &c.iGrp61_75_Max},
          {"76-90", &c.bGrp76_90, &c.iGrp76_90_Min, &c.iGrp76_90_Max},
          {"01-30", &c.bGrp01_30, &c.iGrp01_30_Min, &c.iGrp01_30_Max},
          {"31-60", &c.bGrp31_60, &c.iGrp31_60_Min, &c.iGrp31_60_Max},
          {"61-90", &c.bGrp61_90, &c.iGrp61_90_Min, &c.iGrp61_90_Max},
          {"01-45", &c.bGrp01_45, &c.iGrp01_45_Min, &c.iGrp01_45_Max},
          {"46-90", &c.bGrp46_90, &c.iGrp46_90_Min, &c.iGrp46_90_Max},
      };
      bool trovato = false;
      for (auto& e : t) {
        if (nome == QLatin1String(e.n)) {
          *e.on = true;
          *e.mn = min;
          *e.mx = max;
          trovato = true;
        }
      }
      if (!trovato) Errore(QStringLiteral("--range: unknown range \"%1\"").arg(nome));
    } else if (a == u"--gruppo1") {
      Gruppo(valore(), c.bGrpNum1, c.GrpNums1, c.GrpNum1Min, c.GrpNum1Max);
    } else if (a == u"--gruppo2") {
      Gruppo(valore(), c.bGrpNum2, c.GrpNums2, c.GrpNum2Min, c.GrpNum2Max);
    } else if (a == u"--gruppo3") {
      Gruppo(valore(), c.bGrpNum3, c.GrpNums3, c.GrpNum3Min, c.GrpNum3Max);
    } else if (a == u"--no-columns") {
      colonne = false;
    } else {
      Errore(QStringLiteral("unknown option %1").arg(a));
    }
  }
  if (!numeriDati) Errore(QStringLiteral("give the numbers with --numbers or --n"));

  MotoreSistema motore;
  // Set before Avvia so that the whole run draws from the seeded source. Without --seed the engine
  // keeps the source it was built with.
  if (seme) motore.ImpostaRandom(std::make_shared<RandomSeminato>(*seme));

  QElapsedTimer t;
  t.start();
  // Avvia has to accept the request before any of the steps below; on a refusal nothing has gone
  // to standard output.
  if (!motore.Avvia(r)) {
    std::fprintf(stderr, "%s\n", qPrintable(motore.UltimoEsito().spiegazione));
    return 2;
  }
  motore.EseguiMatrice();
  motore.EseguiIntegrali();
  // The timer is not restarted between steps, so these are running totals and the report subtracts
  // neighbours. This first one also covers Avvia and EseguiMatrice.
  const qint64 tIntegrali = t.nsecsElapsed();
  motore.EseguiCondizionate();
  const qint64 tCondizionate = t.nsecsElapsed();
  motore.EseguiRidotte();
  const qint64 tRidotte = t.nsecsElapsed();
  const EsitoElaborazione e = motore.UltimoEsito();

  std::printf("integral=%lld conditioned=%lld reduced=%lld seeds=%lld condizionato=%d\n",
              static_cast<long long>(motore.NumColonneIntegrali()),
              static_cast<long long>(motore.NumColonneCondizionate()),
              static_cast<long long>(motore.Ridotte().Count()), static_cast<long long>(motore.NumColonneSeme()),
              motore.bIsCondizionato() ? 1 : 0);
  if (colonne) {
    std::string riga;
    for (const ColonnaCompatta& s : motore.Ridotte().Colonne()) {
      riga.clear();
      for (int i = 0; i < 6; ++i) {
        if (i) riga += ' ';
        riga += std::to_string(s[i]);
      }
      riga += '\n';
      std::fputs(riga.c_str(), stdout);
    }
  }
  std::fprintf(stderr, "shuffle %.3f ms, conditions %.3f ms, reduction %.3f ms, total %.3f ms\n",
               tIntegrali / 1e6, (tCondizionate - tIntegrali) / 1e6, (tRidotte - tCondizionate) / 1e6,
               tRidotte / 1e6);
  // The counts and columns are already printed by now, so an incomplete run shows both its output
  // and the reason. An empty outcome gives 1, any other incomplete one 2.
  if (!e.Completato()) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(e.messaggio), qPrintable(e.spiegazione));
    return e.stato == StatoEsito::Vuoto ? 1 : 2;
  }
  return 0;
}
