// The rule that says whether a start is the copy of the program on its data
// folder, from the folder's locks and what listens on its channel: a copy
// that has answered with its proof is asked, whatever the locks; a lock held
// by another is asked where its holder listens, looked for again for a
// moment only where the holder may be a copy that listens a moment later
// (or cannot be seen), and is otherwise in use; a free lock (or none to be
// had) makes the start the copy. Strangers on the channel never keep it out.
#include <gtest/gtest.h>

#include <vector>

#include "DecisioneCopia.h"

namespace {

using canale::Voce;
using decisione::Blocchi;
using decisione::Decisione;
using Tipo = Voce::Tipo;
using Cosa = Decisione::Cosa;

constexpr qint64 kTitolare = 4242;

Voce V(Tipo tipo, qint64 processo = 0, bool aperta = false) { return Voce{tipo, processo, aperta}; }

TEST(DecisioneCopia, TheLockFirstThenTheChannel) {
  const Blocchi presi{Blocchi::Stato::Presi, 0, false};
  const Blocchi nessuno{Blocchi::Stato::Nessuno, 0, false};
  const Blocchi tenutiDaUnaCopia{Blocchi::Stato::Tenuti, kTitolare, true};  // the folder's own lock
  const Blocchi tenutiDaAltri{Blocchi::Stato::Tenuti, kTitolare, false};    // Quintora.lock, the folder's taken
  const Blocchi fuoriVista{Blocchi::Stato::Tenuti, 0, false};
  const Voce libero = V(Tipo::Libero);
  const Voce copia = V(Tipo::Copia, kTitolare, true);
  const Voce inAvvio = V(Tipo::Copia, 7, false);
  const Voce titolareMuto = V(Tipo::Muto, kTitolare);
  const Voce titolareVecchio = V(Tipo::Estraneo, kTitolare);
  const Voce codaPiena = V(Tipo::Muto, 0);
  const Voce estraneo = V(Tipo::Estraneo, 99);
  const Voce altroUtente = V(Tipo::AltroUtente, 98);
  const struct {
    const char* nome;
    Blocchi blocchi;
    std::vector<Voce> voci;
    bool scaduto;
    Cosa cosa;
    int voce;
  } casi[] = {
      {"free lock, nobody listening", presi, {libero, libero}, false, Cosa::Tieni, -1},
      {"free lock, strangers on the channel", presi, {estraneo, altroUtente, codaPiena}, false, Cosa::Tieni, -1},
      {"free lock, a copy that holds none of these locks", presi, {libero, copia}, false, Cosa::Chiedi, 1},
      {"free lock, a start of an older build still deciding", presi, {inAvvio}, false, Cosa::Riguarda, -1},
      {"free lock, that start still deciding after the moment", presi, {inAvvio}, true, Cosa::Chiedi, 0},
      {"no lock to be had, a start of the same moment", nessuno, {libero, inAvvio}, false, Cosa::Chiedi, 1},
      {"no lock to be had, nobody", nessuno, {estraneo}, false, Cosa::Tieni, -1},
      {"held by a copy that answers", tenutiDaUnaCopia, {estraneo, copia}, false, Cosa::Chiedi, 1},
      {"held, the holder silent on the channel (stopped)", tenutiDaUnaCopia, {titolareMuto}, false, Cosa::Chiedi, 0},
      {"held, the holder answering otherwise (an older build)", tenutiDaAltri, {libero, titolareVecchio}, false,
       Cosa::Chiedi, 1},
      {"held, a name whose queue is full", tenutiDaUnaCopia, {codaPiena, estraneo}, false, Cosa::Chiedi, 0},
      {"held by what may be a copy not listening yet", tenutiDaUnaCopia, {estraneo}, false, Cosa::Riguarda, -1},
      {"held by what may be a copy, after the moment", tenutiDaUnaCopia, {estraneo}, true, Cosa::InUso, -1},
      {"held by another program, the folder's lock taken here", tenutiDaAltri, {libero}, false, Cosa::InUso, -1},
      {"held out of sight", fuoriVista, {libero}, false, Cosa::Riguarda, -1},
      {"held out of sight, after the moment", fuoriVista, {codaPiena}, true, Cosa::InUso, -1},
  };
  for (const auto& c : casi) {
    SCOPED_TRACE(c.nome);
    const Decisione d = decisione::Decidi(c.blocchi, c.voci, c.scaduto);
    EXPECT_EQ(d.cosa, c.cosa);
    if (c.cosa == Cosa::Chiedi) {
      EXPECT_EQ(d.voce, c.voce);
    }
  }
}

}  // namespace
