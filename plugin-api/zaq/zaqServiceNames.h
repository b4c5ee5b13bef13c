#pragma once
/* Names of the host's services and events that every plug-in may use. */

#define ZAQ_SERVICE_LOG u"ZAQ/Log"
#define ZAQ_SERVICE_GET_PROC_ADDR u"ZAQ/GetProcAddr"
#define ZAQ_SERVICE_ABOUT_SHOW u"ZAQ/AboutShow"
#define ZAQ_EVENT_PLUGINS_LOADED u"ZAQ/OnPluginsLoaded"
#define ZAQ_SERVICE_TEST_COMMAND_ARG u"ZAQ/TestCommandArg"
#define ZAQ_SERVICE_PROFILE_GET_NAME u"ZAQ/Profile/GetName"
