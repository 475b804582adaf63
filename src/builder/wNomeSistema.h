#pragma once
// The dialog that names a system, when the builder saves it and when the
// saved-systems page renames it. The caller creates it, writes the proposed
// name into txtNome, sets bDaSalvare to false, calls ShowModalWithin with the
// main window and then reads bDaSalvare and NomeSistema. It stores nothing.
//
// "Salva" (the button, or releasing Return in the name field) confirms the
// name trimmed and cut to 255 characters (an empty name is accepted);
// "Annulla" (the button, Escape or closing the window) gives an empty name and
// bDaSalvare false.

#include <QString>

#include "wNomeBase.h"

class wNomeSistema : public wNomeBase {
  Q_OBJECT
 public:
  explicit wNomeSistema(QWidget* parent = nullptr);
  ~wNomeSistema() override;

  QString NomeSistema;

  void SalvaSistema() { Conferma(); }

 protected:
  void ImpostaNome(const QString& nome) override { NomeSistema = nome; }
};
