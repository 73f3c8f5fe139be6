% winacct help placeholder
