string f() { return "•\ƒ\"; }
