#pragma once
// The addresses a playlist names (.m3u, .pls), in order, each one through the
// check for addresses from the station's server: only network addresses come
// out, relative ones taken from the playlist's own address.
#include <QByteArray>
#include <QString>
#include <QStringList>

QStringList ReadPlaylist(const QByteArray &body, const QString &playlistAddress);
