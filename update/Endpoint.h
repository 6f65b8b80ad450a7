// The update endpoint the program asks, fixed when the program is built.
#pragma once

extern const char kUpdateEndpointUrl[];
