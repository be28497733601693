// vant-app-framework: brings the services up in their fixed order, then only sleeps; SIGINT or
// SIGTERM ends it through the exit hook.
#include <unistd.h>

#include "vant_app_startup.h"

int main()
{
  vant_app_startup();
  for (;;)
    sleep(5);
}
