#pragma once
// The dialog that names a new algorithm. The caller creates it, writes the
// proposed name into txtNome, sets bDaSalvare to false, calls ShowModalWithin
// and then reads bDaSalvare and NomeAlgoritmo. It stores nothing itself.
//
// "Salva" (the button, or releasing Return in the name field) confirms the
// name trimmed and cut to 255 characters; "Annulla" (the button, Escape or
// closing the window) gives an empty name and bDaSalvare false.

#include <QString>

#include "wNomeBase.h"

class wNomeAlgoritmo : public wNomeBase {
  Q_OBJECT
 public:
  explicit wNomeAlgoritmo(QWidget* parent = nullptr);
  ~wNomeAlgoritmo() override;

  QString NomeAlgoritmo;

  void SalvaAlgoritmo() { Conferma(); }

 protected:
  void ImpostaNome(const QString& nome) override { NomeAlgoritmo = nome; }
};
