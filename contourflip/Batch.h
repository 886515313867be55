#pragma once

// How every command runs its tasks: all checked against each other before
// any output is opened, then each through the one conversion run.
#include <cstddef>

#include "contourflip/Tasks.h"

// Runs one task straight through the conversion run, and tells how it went;
// returns 1 when it failed, else 0. Partial says what a format error leaves
// at the output.
std::size_t RunOne(const Task& task, const TaskHooks& hooks,
                   conversion::Partial partial = conversion::Partial::Keep);

// Checks every task against the others, then runs each through the
// conversion run, up to workers of them at a time, and reports their
// failures in the order of the tasks; a failed task does not stop the
// others. Returns how many failed. One task takes RunOne's way.
std::size_t RunTasks(const TaskList& tasks, const TaskHooks& hooks, unsigned workers = 1,
                     conversion::Partial partial = conversion::Partial::Keep);
