#!/usr/bin/python3
"""Test peer: LibreOffice through UNO, one office process for a list of jobs.

  office_peer.py JOBFILE     each line, fields split by tabs: "encrypt IN OUT PASSWORD" (saves IN as a
                             password-protected .docx) or "pdf IN OUT PASSWORD"
                             (opens IN with PASSWORD, writes a PDF; PASSWORD "-" for none)
"""
import os, shutil, signal, subprocess, sys, tempfile, time

import uno
from com.sun.star.beans import PropertyValue


def props(**kw):
    out = []
    for k, v in kw.items():
        p = PropertyValue()
        p.Name, p.Value = k, v
        out.append(p)
    return tuple(out)


def main():
    jobs = [l.split("\t") for l in open(sys.argv[1], encoding="utf-8").read().splitlines() if l.strip()]
    profile = tempfile.mkdtemp(prefix="office-peer-")
    pipe = "tallyra_peer_%d" % os.getpid()
    office = subprocess.Popen(["soffice", "--headless", "--invisible", "--nologo", "--norestore", "--nodefault",
                               "-env:UserInstallation=file://" + profile,
                               "--accept=pipe,name=%s;urp;" % pipe],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        ctx = None
        # A first start with a fresh profile takes well over 30 s on a busy two-core machine.
        deadline = time.monotonic() + 120
        while ctx is None and time.monotonic() < deadline and office.poll() is None:
            try:
                ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            except Exception:
                time.sleep(0.25)
        if ctx is None:
            print("office did not start (%s)" % ("it ended with %s" % office.returncode if office.poll() is not None
                                                 else "no answer within 120 s"), file=sys.stderr)
            return 2
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        for kind, src, dst, password in jobs:
            load = dict(Hidden=True)
            if password != "-" and kind == "pdf":
                load["Password"] = password
            doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(src)), "_blank", 0,
                                               props(**load))
            if doc is None:
                print("could not open", src, file=sys.stderr)
                return 3
            url = uno.systemPathToFileUrl(os.path.abspath(dst))
            if kind == "encrypt":
                # The key OOXML export reads; LibreOffice writes standard encryption with it.
                nv = uno.createUnoStruct("com.sun.star.beans.NamedValue")
                nv.Name, nv.Value = "OOXPassword", password
                kind_ = uno.createUnoStruct("com.sun.star.beans.NamedValue")
                kind_.Name, kind_.Value = "CryptoType", "Standard"
                data = uno.Any("[]com.sun.star.beans.NamedValue", (nv, kind_))
                p = PropertyValue()
                p.Name, p.Value = "EncryptionData", data
                uno.invoke(doc, "storeToURL", (url, props(FilterName="MS Word 2007 XML") + (p,)))
            else:
                doc.storeToURL(url, props(FilterName="writer_pdf_Export"))
            doc.close(True)
        return 0
    finally:
        try:
            desktop.terminate()
        except Exception:
            pass
        try:
            office.wait(timeout=20)
        except Exception:
            office.kill()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    # Ended by the test (or with it): the office is shut down in main's finally.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    sys.exit(main())
