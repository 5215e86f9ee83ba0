#pragma once

class AbortSwitch;

// Refresh the server-parameter groups of the local database from the services' system
// parameters: "vorn2" from the workbench service, "sso" from the account service, "vorn" from
// the first workbench client. Each blocks the calling thread (any thread) until its service
// answers. A group is replaced only by a reply with code 1, and the result is true only when it
// was stored; an error reply, unreadable text or a store that fails keeps the stored group. With a switch, its abort() ends a
// call in progress (the group is then kept).
bool updateVorn2SysParam(AbortSwitch *abortSwitch = nullptr);
bool updateSsoSysParam(AbortSwitch *abortSwitch = nullptr);
bool updateVornSysParam(AbortSwitch *abortSwitch = nullptr);
