#include "DecisioneCopia.h"

namespace decisione {

Decisione Decidi(const Blocchi& blocchi, const std::vector<canale::Voce>& voci, bool scaduto) {
  using Tipo = canale::Voce::Tipo;
  using Cosa = Decisione::Cosa;
  const bool presi = blocchi.stato == Blocchi::Stato::Presi;
  const bool tenuti = blocchi.stato == Blocchi::Stato::Tenuti;
  const qint64 p = blocchi.titolare;
  // The first voice that `vale` picks.
  auto prima = [&voci](auto vale) {
    for (size_t i = 0; i < voci.size(); ++i)
      if (vale(voci[i])) return static_cast<int>(i);
    return -1;
  };
  // A copy that has decided, or any copy while this start holds no lock.
  if (const int i = prima([&](const canale::Voce& v) { return v.tipo == Tipo::Copia && (v.aperta || !presi); });
      i >= 0)
    return {Cosa::Chiedi, i};
  // A start still deciding, while this one holds the lock: it finds the lock
  // held in a moment, or has taken a lock this start does not know.
  if (const int i = prima([](const canale::Voce& v) { return v.tipo == Tipo::Copia; }); i >= 0)
    return scaduto ? Decisione{Cosa::Chiedi, i} : Decisione{Cosa::Riguarda};
  if (!tenuti) return {Cosa::Tieni};
  if (p > 0) {
    // The holder where it listens, whatever it answers there.
    if (const int i = prima([p](const canale::Voce& v) {
          return v.processo == p && (v.tipo == Tipo::Estraneo || v.tipo == Tipo::Muto);
        });
        i >= 0)
      return {Cosa::Chiedi, i};
    // A name that takes no connection now may be the holder's.
    if (const int i = prima([](const canale::Voce& v) { return v.tipo == Tipo::Muto && v.processo == 0; }); i >= 0)
      return {Cosa::Chiedi, i};
  }
  const bool attesa = blocchi.forseInAvvio || p <= 0;
  return scaduto || !attesa ? Decisione{Cosa::InUso} : Decisione{Cosa::Riguarda};
}

}  // namespace decisione
