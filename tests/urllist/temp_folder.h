#pragma once

// The urllist tests use the temporary folder shared by every area.
#include "../support/temp_folder.h"
