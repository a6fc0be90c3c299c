// The command layer's header that the planted target header includes.
#pragma once
