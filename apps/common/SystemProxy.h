#pragma once

class QString;

// Takes the user's system proxy for the whole application: when the registry's Internet
// settings enable a proxy "host:port" with a host and a decimal port, every later network
// request goes through that HTTP proxy. Any other setting changes nothing.
void applySystemProxy();

// The key that holds the settings, in the registry stand-in.
QString systemProxyKey();
