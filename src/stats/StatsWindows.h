#pragma once
// The eleven statistics windows the Statistiche menu opens.

#include "wStatsAndamentoNumeri.h"
#include "wStatsAndamentoRitardi.h"
#include "wStatsCronomiaFreq.h"
#include "wStatsCronomiaRit.h"
#include "wStatsFirmaGrafica.h"
#include "wStatsFreqAmbi.h"
#include "wStatsFreqGemelli.h"
#include "wStatsFreqTerni.h"
#include "wStatsImpMediVinc.h"
#include "wStatsPronNumRit.h"
#include "wStatsPronNumSpia.h"
