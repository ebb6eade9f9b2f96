#pragma once
// The station's own addresses, kept in one place for every window that names them.

// The station's web site: the About window's banner opens it, and the main
// window's information line shows it in capitals between two titles. It is
// kept short enough that the capitals fit the information line.
inline constexpr char StationSiteAddress[] = "http://lumo.example/";
