// The catalogue shipped with the program: data/boards/boards.xml, built in at compile time so
// that the daemon never runs without it.
#pragma once

// The XML text of the shipped catalogue.
const char* BuiltinCatalogText();
// How listings and messages name it: "built-in".
const char* BuiltinCatalogName();
