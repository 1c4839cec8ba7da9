// The question bank of SAPIENTRON: its files, their records and the rules
// by which every program reads numbers and line files.
#pragma once
#include "bank/exchange.h"
#include "bank/linefiles.h"
#include "bank/numbers.h"
#include "bank/records.h"
#include "bank/textitem.h"
