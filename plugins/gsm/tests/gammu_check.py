#!/usr/bin/python3
"""Checks our PDU codec against gammu's (Debian's python3-gammu): gammu decodes every PDU our encoder makes, and
builds the PDUs our decoder reads. Status reports, which gammu cannot build, are written by hand.
Usage: gammu_check.py PDU_TOOL"""

import datetime
import json
import subprocess
import sys

import gammu

SMSC = '+48601000310'
SENT = datetime.datetime(2025, 1, 17, 15, 44, 5)
DONE = datetime.datetime(2025, 1, 17, 15, 44, 55)


class Tool:
    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(self, line):
        self.process.stdin.write(line + '\n')
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def encode(self, text, number, international=1, flash=0, part=None, mr=1, report=0):
        reference, total, sequence = part or (0, 0, 0)
        fields = [text.encode().hex(), number, international, flash, 1 if part else 0, reference, total, sequence,
                  mr, report]
        return self.ask('E ' + '\t'.join(str(f) for f in fields))

    def decode(self, pdu):
        return json.loads(self.ask('D ' + pdu))


failures = []


def expect(name, actual, wanted):
    if actual != wanted:
        failures.append('%s: %r, wanted %r' % (name, actual, wanted))


def check_encoder(tool):
    """Each case: our encoder's arguments, then what gammu must read back."""
    a160 = 'A' * 160
    cases = [
        ('hello', dict(text='hello', number='48600123456'), dict(Number='+48600123456', Text='hello')),
        ('national', dict(text='hello', number='600123456', international=0), dict(Number='600123456')),
        ('extension characters', dict(text='Ext: €[]{}~^|\\ ok', number='48600123456'),
         dict(Text='Ext: €[]{}~^|\\ ok')),
        ('Polish folded', dict(text='Zażółć gęślą jaźń ŁÓDŹ', number='48600123456'),
         dict(Text='Zazolc gesla jazn LODZ')),
        ('Greek and Latin-1', dict(text='ΔΦΓΛΩΠΨΣΘΞ ¤£¥§¿¡ äöñüàÄÖÑÜ @', number='48600123456'),
         dict(Text='ΔΦΓΛΩΠΨΣΘΞ ¤£¥§¿¡ äöñüàÄÖÑÜ @')),
        ('160 septets', dict(text=a160, number='48600123456'), dict(Text=a160, Length=160)),
        ('161 characters cut', dict(text=a160 + 'B', number='48600123456'), dict(Text=a160)),
        ('trailing @', dict(text='abcdef@', number='48600123456'), dict(Text='abcdef@')),
        ('first part', dict(text='x' * 153, number='48600123456', part=(0x2A, 3, 1), mr=0x10),
         dict(Text='x' * 153, MessageReference=0x10,
              UDH=dict(Type='ConcatenatedMessages', ID8bit=0x2A, PartNumber=1, AllParts=3))),
        ('last part with report', dict(text='abcdefgh', number='48600123456', part=(0x2A, 2, 2), mr=0x11, report=1),
         dict(Text='abcdefgh', MessageReference=0x11,
              UDH=dict(Type='ConcatenatedMessages', ID8bit=0x2A, PartNumber=2, AllParts=2))),
        ('flash', dict(text='flash', number='48600123456', flash=1), dict(Text='flash', Class=0)),
    ]
    for name, arguments, wanted in cases:
        pdu = tool.encode(**arguments)
        sms = gammu.DecodePDU(bytes.fromhex(pdu))
        # python-gammu reads as many characters as there are septets, so each escape leaves junk behind the
        # terminating zero of the text (its own PDUs too).
        sms['Text'] = sms['Text'].split('\x00')[0]
        expect(name + ' type', sms['Type'], 'Submit')
        expect(name + ' coding', sms['Coding'], 'Default_No_Compression')
        for key, value in wanted.items():
            if isinstance(value, dict):
                for inner, inner_value in value.items():
                    expect('%s %s.%s' % (name, key, inner), sms[key][inner], inner_value)
            else:
                expect('%s %s' % (name, key), sms[key], value)
        # The report is asked for on the last part only (TP-SRR, bit 5 of the first octet).
        expect(name + ' report bit', (int(pdu[2:4], 16) >> 5) & 1, arguments.get('report', 0))
    return len(cases)


def gammu_pdu(layout, number, text, coding='Default_No_Compression', udh=None, message_class=-1):
    sms = {'Type': layout, 'Folder': 2, 'InboxFolder': 0, 'Memory': '', 'Location': 0, 'Name': '',
           'State': 'UnSent', 'ReplyViaSameSMSC': 0, 'MessageReference': 0, 'ReplaceMessage': 0,
           'RejectDuplicates': 0, 'DeliveryStatus': 0, 'Class': message_class,
           'SMSC': {'Location': 0, 'Number': SMSC, 'Validity': 'NA', 'Format': 'Text', 'Name': '',
                    'DefaultNumber': ''},
           'DateTime': SENT, 'SMSCDateTime': DONE, 'Number': number, 'Text': text, 'Coding': coding}
    if udh:
        sms['UDH'] = udh
    return gammu.EncodePDU(sms, Layout=layout).hex().upper()


def concatenation(header, reference8, reference16, part, total):
    return {'Type': 'ConcatenatedMessages16bit' if reference16 >= 0 else 'ConcatenatedMessages', 'Text': header,
            'ID8bit': reference8, 'ID16bit': reference16, 'PartNumber': part, 'AllParts': total}


def check_decoder(tool):
    """Each case: a PDU gammu builds, then the fields our decoder must give."""
    polish = 'Zażółć gęślą jaźń ZAŻÓŁĆ GĘŚLĄ JAŹŃ'
    sent = '2025-01-17 15:44:05'
    cases = [
        ('extension characters', gammu_pdu('Deliver', '+48600123456', 'a€[b]{}~^|\\c'),
         dict(address='48600123456', text='a€[b]{}~^|\\c', alphabet=0)),
        ('UCS2 Polish', gammu_pdu('Deliver', '+48600123456', polish, 'Unicode_No_Compression'),
         dict(text=polish, alphabet=2)),
        ('alphanumeric sender', gammu_pdu('Deliver', 'Orange', 'hello'), dict(address='Orange', typeOfNumber=5)),
        ('national sender', gammu_pdu('Deliver', '600123456', 'hi'), dict(address='600123456')),
        ('trailing @', gammu_pdu('Deliver', '+48600123456', 'abc@@'), dict(text='abc@@')),
        ('seven characters', gammu_pdu('Deliver', '+48600123456', 'abcdefg'), dict(text='abcdefg')),
        ('8-bit reference', gammu_pdu('Deliver', '+48600123456', 'Zażółć', 'Unicode_No_Compression',
                                      concatenation(b'\x05\x00\x03\x2a\x03\x02', 0x2A, -1, 2, 3)),
         dict(text='Zażółć', concatenated=1, concatReference=0x2A, concatTotal=3, concatSequence=2)),
        ('16-bit reference', gammu_pdu('Deliver', '+48600123456', 'part two',
                                       udh=concatenation(b'\x06\x08\x04\x12\x34\x03\x02', -1, 0x1234, 2, 3)),
         dict(text='part two', concatenated=1, concatReference=0x1234, concatTotal=3, concatSequence=2)),
        ('flash', gammu_pdu('Deliver', '+48600123456', 'flash', message_class=0),
         dict(text='flash', classGiven=1, messageClass=0)),
        ('stored submit', gammu_pdu('Submit', '600123456', 'hello'),
         dict(messageType=1, address='600123456', text='hello', timeText='Brak')),
        ('stored UCS2 submit', gammu_pdu('Submit', '+48600123456', polish, 'Unicode_No_Compression'),
         dict(messageType=1, text=polish)),
    ]
    for name, pdu, wanted in cases:
        info = tool.decode(pdu)
        expect(name + ' decoded', info['decoded'], 1)
        if info['messageType'] == 0:
            expect(name + ' smsc', info['smscNumber'], SMSC.lstrip('+'))
            expect(name + ' time', info['timeText'], sent)
        for key, value in wanted.items():
            expect('%s %s' % (name, key), info[key], value)

    # Status reports, which gammu cannot build: written by hand, read by both.
    for status in (0x00, 0x46, 0x30):
        pdu = '07918406010013F006120B918406103254F652107151445080521071514455%02X%02X' % (0x80, status)
        sms = gammu.DecodePDU(bytes.fromhex(pdu))
        info = tool.decode(pdu)
        name = 'status report %02X' % status
        expect(name + ' decoded', info['decoded'], 1)
        expect(name + ' type', (sms['Type'], info['messageType']), ('Status_Report', 2))
        expect(name + ' status', info['status'], sms['DeliveryStatus'])
        expect(name + ' address', '+' + info['address'], sms['Number'])
        expect(name + ' sent', info['timeText'], sms['DateTime'].strftime('%Y-%m-%d %H:%M:%S'))
        expect(name + ' discharged', info['dischargeTimeText'], sms['SMSCDateTime'].strftime('%Y-%m-%d %H:%M:%S'))
    return len(cases) + 3


def main():
    tool = Tool(sys.argv[1])
    count = check_encoder(tool) + check_decoder(tool)
    for failure in failures:
        print(failure)
    print('gammu check: %d cases, %d mismatches' % (count, len(failures)))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
