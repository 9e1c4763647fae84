// The engine module is the engine library whole; a module target needs a
// source of its own.
