/*
 * Holds the key text that the build supplies as a macro.
 */
#include "PublicKey.h"

const char kUpdatePublicKey[] = TAVRO_UPDATE_PUBLIC_KEY;
