// The positioning module's AT commands and the builders of its configuration and certificate
// answers.
#pragma once

#include <cstdint>

#include "vant_data.h"

// Registers the gnss tables; a failing step is logged and the next one still runs.
void vant_gnss_at_info_init(void);

// "+GTGPSCFG?": "\r\n0,<supl>\r\n2,<switch>\r\n3,<cert>" from the text "a,xtra,b,c".
char *param_gtgpscfg_response_build(vant_data_object *line, int32_t pos, const char *key,
                                    int32_t *status);
// "+GTGPSCERT?": one "+GTGPSCERT: <id>" line per certificate of the mask.
char *param_gtgpscert_response_build(vant_data_object *line, int32_t pos, const char *key,
                                     int32_t *status);
