#pragma once

// The tasks of --output-dir: each input to the folder under its own name.
#include <span>
#include <string>
#include <string_view>

#include "contourflip/Tasks.h"

// The inputs are not copied: they stay where they are for the tasks' life.
TaskList FolderTasks(std::span<const std::string_view> inputs, const std::string& folder, const Format* forced);
