/* A 32-bit Windows program that reads the game's server choice exactly as the game does:
 * RegOpenKeyExA on HKEY_LOCAL_MACHINE\Software\Battle.net\Configuration, then
 * RegQueryValueExA for "Server List". It writes what it found to a text file:
 *
 *   open=<error code of RegOpenKeyExA>
 *   query=<error code of RegQueryValueExA>
 *   type=<value type>
 *   data=<the data bytes in hexadecimal>
 *
 * Uses:
 *   reader                      (started as the game) writes server-list.txt beside itself,
 *                               adding module=<its own path> and folder=<its current folder>
 *   reader read FILE [64]       writes FILE; with 64, reads the 64-bit view instead
 *   reader value FILE KEY NAME  the same for any value of HKEY_LOCAL_MACHINE
 *   reader hold FILE [READY]    stays running until FILE exists (at most five minutes),
 *                               which keeps the prefix's Wine server up; first creates
 *                               READY, when given, to say that it runs
 *   reader link LINK TARGET     makes the shortcut LINK to TARGET, starting in TARGET's folder
 */
#define COBJMACROS
#include <windows.h>
#include <shlobj.h>
#include <stdio.h>
#include <string.h>

static int WriteResult(const char* file, REGSAM view, const char* keyPath, const char* name, int asGame) {
    HKEY key = NULL;
    DWORD type = 0;
    BYTE data[4096];
    DWORD size = sizeof data;
    LONG query = -1;
    LONG open = RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ | view, &key);
    if (open == ERROR_SUCCESS) {
        query = RegQueryValueExA(key, name, NULL, &type, data, &size);
        RegCloseKey(key);
    }
    if (query != ERROR_SUCCESS) size = 0;

    /* Written whole under another name first, so that a reader never sees half a file. */
    char partial[MAX_PATH + 16];
    snprintf(partial, sizeof partial, "%s.part", file);
    FILE* out = fopen(partial, "wb");
    if (!out) return 2;
    fprintf(out, "open=%ld\nquery=%ld\ntype=%lu\ndata=", open, query, (unsigned long)type);
    for (DWORD i = 0; i < size; ++i) fprintf(out, "%02x", data[i]);
    fprintf(out, "\n");
    if (asGame) {
        char module[MAX_PATH], folder[MAX_PATH];
        DWORD moduleLength = GetModuleFileNameA(NULL, module, MAX_PATH);
        DWORD folderLength = GetCurrentDirectoryA(MAX_PATH, folder);
        if (moduleLength == 0 || moduleLength >= MAX_PATH || folderLength == 0 || folderLength >= MAX_PATH) {
            fclose(out);
            return 2;
        }
        fprintf(out, "module=%s\nfolder=%s\n", module, folder);
    }
    if (fclose(out) != 0) return 2;
    return MoveFileExA(partial, file, MOVEFILE_REPLACE_EXISTING) ? 0 : 2;
}

static int Hold(const char* stopFile, const char* readyFile) {
    if (readyFile) {
        HANDLE ready = CreateFileA(readyFile, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
        if (ready == INVALID_HANDLE_VALUE) return 2;
        CloseHandle(ready);
    }
    for (int waited = 0; waited < 300 * 20; ++waited) {
        if (GetFileAttributesA(stopFile) != INVALID_FILE_ATTRIBUTES) return 0;
        Sleep(50);
    }
    return 1;
}

static int MakeShortcut(const char* link, const char* target) {
    char folder[MAX_PATH];
    char* slash;
    IShellLinkA* shell = NULL;
    IPersistFile* file = NULL;
    WCHAR wide[MAX_PATH];
    HRESULT result;
    if (strlen(target) >= MAX_PATH || FAILED(CoInitialize(NULL))) return 2;
    strcpy(folder, target);
    slash = strrchr(folder, '\\');
    if (slash) *slash = '\0';
    if (FAILED(CoCreateInstance(&CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, &IID_IShellLinkA, (void**)&shell)))
        return 2;
    IShellLinkA_SetPath(shell, target);
    IShellLinkA_SetWorkingDirectory(shell, folder);
    result = IShellLinkA_QueryInterface(shell, &IID_IPersistFile, (void**)&file);
    if (SUCCEEDED(result) && MultiByteToWideChar(CP_ACP, 0, link, -1, wide, MAX_PATH) > 0)
        result = IPersistFile_Save(file, wide, TRUE);
    else result = E_FAIL;
    if (file) IPersistFile_Release(file);
    IShellLinkA_Release(shell);
    CoUninitialize();
    return SUCCEEDED(result) ? 0 : 2;
}

static const char kGameKey[] = "Software\\Battle.net\\Configuration";
static const char kGameValue[] = "Server List";

int main(int argc, char** argv) {
    if (argc >= 3 && strcmp(argv[1], "hold") == 0) return Hold(argv[2], argc >= 4 ? argv[3] : NULL);
    if (argc >= 3 && strcmp(argv[1], "read") == 0)
        return WriteResult(argv[2], argc >= 4 && strcmp(argv[3], "64") == 0 ? KEY_WOW64_64KEY : 0, kGameKey, kGameValue,
                           0);
    if (argc >= 5 && strcmp(argv[1], "value") == 0) return WriteResult(argv[2], 0, argv[3], argv[4], 0);
    if (argc >= 4 && strcmp(argv[1], "link") == 0) return MakeShortcut(argv[2], argv[3]);

    char file[MAX_PATH + 32];
    DWORD length = GetModuleFileNameA(NULL, file, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 2;
    char* slash = strrchr(file, '\\');
    strcpy(slash ? slash + 1 : file, "server-list.txt");
    return WriteResult(file, 0, kGameKey, kGameValue, 1);
}
