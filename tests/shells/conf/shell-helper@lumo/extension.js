// Tests only: GNOME 43 answers org.gnome.Shell.Eval (windows, virtual input
// devices) to trusted callers alone, unless the shell runs in unsafe mode.
function init() { return { enable() { global.context.unsafe_mode = true; }, disable() {} }; }
