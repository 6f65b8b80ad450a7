/*
 * Takes the endpoint's address from TAVRO_UPDATE_ENDPOINT_URL, which must be a string literal.
 */
#include "Endpoint.h"

const char kUpdateEndpointUrl[] = TAVRO_UPDATE_ENDPOINT_URL;
