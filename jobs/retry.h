// The retry hint of a run's final text lives with the run's texts.
#pragma once

#include "jobs/texts/run_texts.h"
