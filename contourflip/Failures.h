#pragma once

// What the user is told of a task that did not succeed.
#include <string>

#include "contourflip/JobPlan.h"
#include "contourflip/Tasks.h"

// Of a task that ran, or whose files could not be opened.
std::string Failure(const Task& task, const conversion::Outcome& outcome);
// Of a task the checks before the run refused; other is the task its
// check names.
std::string ConflictText(const Task& task, const batch::JobCheck& check, const Task& other);
