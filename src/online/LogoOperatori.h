#pragma once
// The logos of the betting operators' buttons, drawn for this program: the
// operator's name on a plate of its own colours. A logo is drawn the first
// time it is asked for and kept for the rest of the run.

#include <QPixmap>
#include <QString>

// The logo by its picture name ("game_sisal" ... "game_betnow"); an empty
// picture for an unknown name.
const QPixmap& LogoOperatore(const QString& nome);
