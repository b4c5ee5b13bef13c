/*
 * UTF-16 string names that a plug-in passes to the host to name a service or event: logging,
 * procedure lookup, the about box, the profile name, the menu registry and the options window.
 */
#pragma once
/* Names of the host's services and events that every plug-in may use. */

#define ZAQ_SERVICE_LOG u"ZAQ/Log"
/* The selectors this service takes are the zaqProcSelector values in zaqStringList.h. */
#define ZAQ_SERVICE_GET_PROC_ADDR u"ZAQ/GetProcAddr"
#define ZAQ_SERVICE_ABOUT_SHOW u"ZAQ/AboutShow"
#define ZAQ_EVENT_PLUGINS_LOADED u"ZAQ/OnPluginsLoaded"
#define ZAQ_SERVICE_TEST_COMMAND_ARG u"ZAQ/TestCommandArg"
#define ZAQ_SERVICE_PROFILE_GET_NAME u"ZAQ/Profile/GetName"

/* The menu registry. */
#define ZAQ_SERVICE_MENU_ADD u"ZAQ/Menu/Add"
#define ZAQ_SERVICE_MENU_REMOVE u"ZAQ/Menu/Remove"
#define ZAQ_SERVICE_MENU_MODIFY u"ZAQ/Menu/Modify"
#define ZAQ_SERVICE_MENU_CLEAR u"ZAQ/Menu/Clear"
#define ZAQ_SERVICE_MENU_ADD_JUNCTION u"ZAQ/Menu/AddJunction"
#define ZAQ_SERVICE_MENU_ADD_DYNAMIC u"ZAQ/Menu/AddDynamic"
/* Names holding "On" name events; the rest name services. */
#define ZAQ_EVENT_MENU_REBUILD u"ZAQ/OnMenuRebuild"
#define ZAQ_EVENT_MENU_COMPLETED u"ZAQ/OnMenuCompleted"

/* The options window. */
#define ZAQ_SERVICE_ADD_OPTIONS_PAGE u"ZAQ/AddOptionsPage"
#define ZAQ_EVENT_SETTINGS_SAVED u"ZAQ/OnSettingsSaved"
#define ZAQ_EVENT_AVATAR_CHANGED u"ZAQ/OnAvatarChanged"
