#pragma once
/* The Tlen network as the host and the Tlen plug-in both name it: its contacts' ids end with "@" and this domain. */

#define ZAQ_TLEN_DOMAIN u"tlen.pl"
