/*
 * Runs a scripted FTP dialogue on a background thread, so that a client under test talks to it
 * over real sockets. The constructor opens the listener and starts the thread, which serves one
 * client until QUIT or a failed read and then accepts the next. PASV opens a second listener; the
 * LIST, RETR or STOR that follows takes one connection on it and uses it up. The received command
 * lines and the hold and release flags are shared with the test thread under one mutex. The files,
 * the folders and holdData are read by the server thread without it, so set them before a client
 * connects.
 */
#pragma once
// A small FTP server on 127.0.0.1 for the dialogue's tests: one control connection at a
// time over files and folders held in memory, passive data connections only. Users:
// "anonymous" (no password), "alice" with "secret", "bob" with "secret" and the account
// "acct". Folders whose name starts with "locked" refuse uploads. The 227 reply names
// 127.0.0.2, where nothing listens: a client must take the control connection's address.
// With holdData set, a RETR opens its data connection and sends nothing until the test
// lets go. Every wait is bounded.

#include "network/tests/SendAll.h"
#include "platform/net/NetSocket.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace lumetra::testing {

class FtpTestServer {
public:
    FtpTestServer()
    {
        // Port 0 lets the system choose a free port, which is stored in port_. The listener must
        // be open before the thread starts, since serve() uses it at once; a client can then
        // connect as soon as the constructor has returned.
        listener_ = net::listenLoopback(0, 4, &port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~FtpTestServer()
    {
        // The flag is set first so that serve() leaves its loop once the session returns. letGo()
        // wakes a RETR held in data(), and the shutdowns are there to end waits in accept and
        // receive, for which join() might otherwise have to wait up to 20 seconds.
        stopping_ = true;
        letGo();
        net::shutdownBoth(listener_);
        if (control_ >= 0)
            net::shutdownBoth(control_);
        thread_.join();
        // Closed only after the join: until then serve() may still use the descriptor, whose
        // number the system could give to another socket.
        net::closeSocket(listener_);
    }
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    uint16_t port() const { return port_; }
    // Keys are absolute paths such as "/songs/demo.lpr", values the whole content. STOR replaces
    // an entry and DELE removes it, so a test can also look here for what an upload left.
    std::map<std::string, std::string> files;
    // Absolute paths, compared as plain text: "/songs" and "/songs/" would be two different
    // folders. Only the root is written with a slash at its end.
    std::set<std::string> folders{"/"};
    bool holdData = false;

    // The command lines received, as they came (without CR LF).
    std::vector<std::string> commands()
    {
        // The copy is made under the lock, so the caller can go through it while the server thread
        // adds further lines.
        std::lock_guard<std::mutex> hold(lock_);
        return commands_;
    }
    // Waits (bounded) until the data connection of a held RETR is open.
    bool waitForHeldData()
    {
        std::unique_lock<std::mutex> hold(lock_);
        // The predicate is tested before waiting, so a RETR that is already held returns true at
        // once; false means that 20 seconds went by. dataHeld_ is not reset, so this reports the
        // first held transfer only.
        return changed_.wait_for(hold, std::chrono::seconds(20), [&] { return dataHeld_; });
    }
    void letGo()
    {
        // released_ stays true from here on: a RETR that comes later with holdData set passes
        // without waiting.
        std::lock_guard<std::mutex> hold(lock_);
        released_ = true;
        changed_.notify_all();
    }

private:
    void serve()
    {
        while (!stopping_) {
            // A negative result, be it the time limit, an error or the destructor's shutdown, ends
            // the thread, and no further client is served.
            const int32_t fd = net::acceptWithin(listener_, 20000);
            if (fd < 0)
                return;
            // Published for the destructor, which shuts this socket down to end a session() that
            // waits in readLine().
            control_ = fd;
            session(fd);
            net::shutdownBoth(fd);
            net::closeSocket(fd);
            control_ = -1;
        }
    }

    void say(int32_t fd, const std::string& text) { sendAll(fd, text + "\r\n"); }


    // Reads byte by byte, so nothing beyond the line end is taken from the socket. CR is dropped
    // wherever it stands. Returns false when the client closes, fails or is silent for 20 seconds,
    // and the partial line is then not recorded. A line of 16384 characters is returned as it is,
    // and its rest comes as the next line.
    bool readLine(int32_t fd, std::string& line)
    {
        line.clear();
        for (char c = 0; line.size() < 16384;) {
            if (net::receive(fd, &c, 1, 20000) != 1)
                return false;
            if (c == '\n')
                break;
            if (c != '\r')
                line += c;
        }
        // Recorded before session() answers it, so a client that has its reply finds the command
        // in commands().
        std::lock_guard<std::mutex> hold(lock_);
        commands_.push_back(line);
        return true;
    }

    // With cwd_ "/songs", "demo.lpr" gives "/songs/demo.lpr"; in the root the case of its own
    // avoids "//demo.lpr". An empty argument means the current folder, as for a bare LIST. "." and
    // ".." are not resolved.
    std::string pathOf(const std::string& argument) const
    {
        if (argument.empty())
            return cwd_;
        if (argument[0] == '/')
            return argument;
        return cwd_ == "/" ? "/" + argument : cwd_ + "/" + argument;
    }

    // Accepts the data connection of the last PASV.
    int32_t acceptData()
    {
        // The listener is good for one connection and is closed whatever the accept gave, so the
        // next transfer needs its own PASV. Returns -1 without a listener or when no client comes
        // within 20 seconds.
        const int32_t fd = passive_ >= 0 ? net::acceptWithin(passive_, 20000) : -1;
        net::closeSocket(passive_);
        passive_ = -1;
        return fd;
    }

    void session(int32_t fd)
    {
        // The hyphen after the code marks a reply that goes on; the line with a blank after 220
        // ends it. A client that took the first line for the whole greeting would read the others
        // as answers to its commands.
        say(fd, "220-Welcome to the test server.");
        say(fd, "220-A second line of the greeting.");
        say(fd, "220 Ready.");
        std::string user;
        bool loggedIn = false;
        bool passwordGiven = false;
        cwd_ = "/";
        for (std::string line; readLine(fd, line);) {
            // Split at the first blank only, so "RETR my song.lpr" keeps "my song.lpr" whole.
            // Without a blank the whole line is the verb. Verbs are matched in capitals.
            const size_t blank = line.find(' ');
            const std::string verb = line.substr(0, blank);
            const std::string argument = blank == std::string::npos ? "" : line.substr(blank + 1);
            if (verb == "USER") {
                // USER starts the login afresh, so a password accepted for an earlier user does
                // not count for the new one.
                user = argument;
                loggedIn = false;
                passwordGiven = false;
                say(fd, user == "anonymous" ? "230 Anonymous in." : "331 Password, please.");
                loggedIn = user == "anonymous";
            } else if (verb == "PASS") {
                // The right password is enough for alice, while bob gets 332 and stays logged out
                // until ACCT follows.
                passwordGiven = argument == "secret" && (user == "alice" || user == "bob");
                if (!passwordGiven)
                    say(fd, "530 Login incorrect.");
                else if (user == "bob")
                    say(fd, "332 Account, please.");
                else
                    say(fd, "230 In."), loggedIn = true;
            } else if (verb == "ACCT") {
                loggedIn = passwordGiven && argument == "acct";
                say(fd, loggedIn ? "230 In with the account." : "530 No such account.");
            } else if (verb == "QUIT") {
                say(fd, "221 Goodbye.");
                return;
            } else if (!loggedIn) {
                // This branch stands behind the login verbs and QUIT, which work without a login,
                // and before all others, which need one. An unknown verb therefore gets 530 before
                // the login and 502 after it.
                say(fd, "530 Not logged in.");
            } else if (verb == "CWD") {
                const std::string path = pathOf(argument);
                if (folders.count(path))
                    cwd_ = path, say(fd, "250 Folder changed.");
                else
                    say(fd, "550 No such folder.");
            } else if (verb == "TYPE") {
                say(fd, "200 Type set.");
            } else if (verb == "PASV") {
                uint16_t dataPort = 0;
                // A second PASV replaces the listener of the first.
                net::closeSocket(passive_);
                passive_ = net::listenLoopback(0, 1, &dataPort);
                // The port goes out as two numbers, the high byte first: 50000 is sent as 195,80,
                // since 195 * 256 + 80 = 50000.
                say(fd, "227 Entering Passive Mode (127,0,0,2," + std::to_string(dataPort / 256) + "," +
                            std::to_string(dataPort % 256) + ").");
            } else if (verb == "LIST" || verb == "RETR" || verb == "STOR") {
                data(fd, verb, pathOf(argument));
            } else if (verb == "MKD") {
                const std::string path = pathOf(argument);
                if (folders.insert(path).second)
                    say(fd, "257 \"" + path + "\" made.");
                else
                    say(fd, "550 It exists.");
            } else if (verb == "RMD") {
                say(fd, folders.erase(pathOf(argument)) ? "250 Folder removed." : "550 No such folder.");
            } else if (verb == "DELE") {
                say(fd, files.erase(pathOf(argument)) ? "250 File deleted." : "550 No such file.");
            } else {
                say(fd, "502 Not implemented.");
            }
        }
    }

    // Carries out one transfer: 150 on the control connection, the bytes on the data connection,
    // then 226. A refused file or folder is answered before 150 and closes the passive listener,
    // so the client must send PASV again.
    void data(int32_t fd, const std::string& verb, const std::string& path)
    {
        if (passive_ < 0) {
            say(fd, "425 Use PASV first.");
            return;
        }
        if (verb == "RETR" && !files.count(path)) {
            net::closeSocket(passive_);
            passive_ = -1;
            say(fd, "550 No such file.");
            return;
        }
        // "/locked/a.txt" gives "/locked" and "/a.txt" gives an empty folder. The search is tied
        // to position 0, so "/locked2" refuses uploads too, but "/songs/locked" does not.
        const std::string folder = path.substr(0, path.rfind('/'));
        if (verb == "STOR" && folder.rfind("/locked", 0) == 0) {
            net::closeSocket(passive_);
            passive_ = -1;
            say(fd, "553 Not allowed here.");
            return;
        }
        say(fd, "150 Opening the data connection.");
        const int32_t channel = acceptData();
        if (channel < 0) {
            say(fd, "425 No data connection.");
            return;
        }
        if (verb == "LIST") {
            std::string listing;
            // The test against path keeps the root out of its own listing, as "/" begins with "/".
            // The slash added to other paths keeps "/songs2" out of the listing of "/songs".
            for (const std::string& name : folders)
                if (name != path && name.rfind(path == "/" ? "/" : path + "/", 0) == 0)
                    listing += "drwxr-xr-x 1 ftp ftp 0 Jan 01 00:00 " + name.substr(name.rfind('/') + 1) + "\r\n";
            // Only files directly in the folder: "/songs/demo.lpr" cut at its last slash is
            // "/songs". A file in the root leaves an empty string, hence the case for "/".
            for (const auto& [name, bytes] : files)
                if (name.substr(0, name.rfind('/')) == (path == "/" ? "" : path))
                    listing += "-rw-r--r-- 1 ftp ftp " + std::to_string(bytes.size()) + " Jan 01 00:00 " +
                               name.substr(name.rfind('/') + 1) + "\r\n";
            sendAll(channel, listing);
        } else if (verb == "RETR") {
            // The client has its 150 and an open data connection but no byte yet. The wait gives
            // up the lock so that letGo() can take it, and the transfer goes on by itself after 20
            // seconds.
            if (holdData) {
                std::unique_lock<std::mutex> hold(lock_);
                dataHeld_ = true;
                changed_.notify_all();
                changed_.wait_for(hold, std::chrono::seconds(20), [&] { return released_; });
            }
            sendAll(channel, files[path]);
        } else {
            std::string bytes;
            char buffer[4096];
            // No length is announced for an upload; the client closes the data connection to mark
            // its end. The entry in files is replaced only after the loop.
            for (int64_t n; (n = net::receive(channel, buffer, sizeof buffer, 20000)) > 0;)
                bytes.append(buffer, size_t(n));
            files[path] = bytes;
        }
        // Closed before the 226, because the close is what tells the client that the listing or
        // file is complete.
        net::shutdownBoth(channel);
        net::closeSocket(channel);
        say(fd, "226 Transfer complete.");
    }

    int32_t listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int32_t> control_{-1};
    // The listener of the last PASV, or -1 when there is none. Like cwd_, it is used on the server
    // thread only and needs no lock.
    int32_t passive_ = -1;
    std::string cwd_ = "/";
    // Guards commands_, dataHeld_ and released_; changed_ is signalled when one of the two flags
    // is set.
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> commands_;
    bool dataHeld_ = false;
    bool released_ = false;
};

} // namespace lumetra::testing
